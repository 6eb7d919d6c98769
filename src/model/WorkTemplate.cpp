/*
 * Builds a work template from one JSON object through a static field table, and keeps the
 * process-wide template list in a function-local static.
 */
#include "model/WorkTemplate.h"

TWorkTemplate::TWorkTemplate(const JsonValue& js)
{
    using F = TFieldTable<TWorkTemplate>;
    static const F table{
        F::Text("ITEMS", &TWorkTemplate::fItems),
        F::Int64("ID_TEMPLATE", &TWorkTemplate::fID),
        F::Text("DESCRIPTION", &TWorkTemplate::fDescription),
    };
    table.read(*this, js);
}

TOwnerList<TWorkTemplate>& WorkTemplateList()
{
    static TOwnerList<TWorkTemplate> list;
    return list;
}
