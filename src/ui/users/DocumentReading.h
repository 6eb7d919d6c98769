#pragma once
// The identity-document reader for the whole session: started with the main
// window when [SoftwareOptions] Regula7017 is on, it fills the open card-holder
// editor with what the reader read (names, and by the options the document
// number and date, the personal number and the photograph). A reading while no
// editor is open changes nothing. A reader that cannot start is logged and
// stays "not started"; the program runs on without it.
#include "app/DocumentResult.h"
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

class IDocumentReader;
class TfrmUsers;
class QWidget;

class TDocumentReading : public QObject {
    Q_OBJECT
public:
    // Takes the reader (any connection; the program uses the watched folder).
    TDocumentReading(std::unique_ptr<IDocumentReader> reader, TDocumentOptions options, QObject* parent = nullptr);
    ~TDocumentReading() override;

    // Starts the reader; false (logged, not started) when it cannot be used.
    bool start();
    bool started() const { return m_started; }
    void stop();
    IDocumentReader* reader() const { return m_reader.get(); }

    // Where the reading goes: the open editor (by default the visible
    // card-holder editor, the active one when there are several).
    void setEditorFinder(std::function<TfrmUsers*()> finder) { m_findEditor = std::move(finder); }
    static TfrmUsers* FindOpenEditor();

    // Builds the reading of the configured connection (the folder of
    // [SoftwareOptions] Regula7017Folder) when the option is on, else nullptr.
    static std::unique_ptr<TDocumentReading> FromSettings(QObject* parent);

signals:
    // A reading was written into an editor.
    void applied();

private:
    void readingFinished();

    std::unique_ptr<IDocumentReader> m_reader;
    TDocumentOptions m_options;
    bool m_started = false;
    std::function<TfrmUsers*()> m_findEditor;
};
