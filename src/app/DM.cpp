#include "app/DM.h"
#include "i18n/Qlxranslator.h"
TDM::TDM(const QString& f, QObject* p) : QObject(p) { LPath = f + '/'; Qlxranslator1 = new TQlxranslator(this); }
TDM::~TDM() = default;
