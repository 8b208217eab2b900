// The language resource, as a program reads it at start-up, and the login
// dialog localised from it: a resource that cannot be read changes none of
// the three lists it fills, and whatever a readable one holds, the password
// stays hidden and the dialog's widgets keep their state.
#include <QLineEdit>

#include "FuzzSupport.h"
#include "kvbase/CGuiResource.h"
#include "kvbase/CLocalizer.h"
#include "kvbase/CStringList.h"
#include "services/CDBProxy.h"
#include "services/DlgLogin.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t pSize) {
  CGuiResource table;
  table.AddSection(QStringLiteral("Marker"));
  CStringList errMessages(QStringList{QStringLiteral("marker")});
  CStringList messages(QStringList{QStringLiteral("marker")});
  if (CDBProxy::ReadResource(FuzzBytes(pData, pSize), table, errMessages, messages) != 0) {
    FuzzExpect(table.Count() == 1 && table.IndexOf(QStringLiteral("Marker")) > 0 &&
                   messages.ToStringList() == QStringList{QStringLiteral("marker")} &&
                   errMessages.ToStringList() == QStringList{QStringLiteral("marker")},
               "a resource that cannot be read changes nothing");
    return 0;
  }
  CLocalizer::Reset();
  CLocalizer::LangTable().CopyFrom(table);
  CLocalizer::SetMessages(messages.ToStringList(), errMessages.ToStringList());
  {
    DlgLogin dialog;
    const auto* password = dialog.findChild<QLineEdit*>(QStringLiteral("TxtPassword"));
    FuzzExpect(password && password->echoMode() == QLineEdit::Password, "a language resource never shows the password");
    FuzzExpect(password->isVisibleTo(&dialog) && password->isEnabled(), "a language resource sets texts only");
  }
  CLocalizer::Reset();
  return 0;
}
