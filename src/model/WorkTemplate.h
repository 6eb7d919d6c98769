/*
 * Declares the work template record, which holds the items text, a numeric ID and a description
 * read from JSON, and the accessor to the one shared template list.
 */
#pragma once
// A shift template ("worktemplate_list"): its content is the server's text.
#include "model/OwnerClass.h"
#include "model/OwnerList.h"
#include "model/ReadRules.h"

#include <QString>

class TWorkTemplate : public TOwnerClass {
public:
    explicit TWorkTemplate(const JsonValue& js);

    const QString& Items() const { return fItems; }
    quint32 ID() const { return fID; }
    const QString& Description() const { return fDescription; }

private:
    QString fItems;
    quint32 fID = 0;
    QString fDescription;
};

TOwnerList<TWorkTemplate>& WorkTemplateList();
