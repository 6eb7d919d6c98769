#pragma once
// An identity-document reader attached to the workstation. The reader's own
// software reads a document placed on it and offers the results by type: an
// XML text with the analysed fields (type 15) and graphics such as the
// holder's photograph (type 201). One connection of this interface is the
// watched result folder (FolderDocumentReader); tests use their own.
#include <QByteArray>
#include <QObject>
#include <QString>

class IDocumentReader : public QObject {
    Q_OBJECT
public:
    // Result types used by the program.
    static constexpr int ResultFieldsXml = 15;
    static constexpr int GraphicPhoto = 201;

    using QObject::QObject;
    ~IDocumentReader() override = default;

    // Connects to the device; false with a reason when it cannot be used.
    virtual bool start(QString* error) = 0;
    virtual bool connected() const = 0;
    // How many results of a type the current reading has.
    virtual int resultCount(int type) const = 0;
    // The result of a type as XML text (empty when there is none).
    virtual QString resultXml(int type) const = 0;
    // A graphic of a type as the bytes of an image file (empty when none).
    virtual QByteArray graphic(int type) const = 0;
    // Forgets the current reading once its results were taken.
    virtual void clearResults() = 0;
    // Releases the device; no signals follow.
    virtual void stop() = 0;

signals:
    // A result of the type is ready (more may follow before readingFinished).
    void resultReady(int type);
    // The reader finished with a document: its results can be taken.
    void readingFinished();
};
