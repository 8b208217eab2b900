#include <gtest/gtest.h>

#include "platform/AxControl.h"
#include "kvbase/testsupport/ErrorOf.h"
#include "platform/PlatformErrors.h"
#include "platform/ProgIdRegistry.h"


TEST(Plugin, AControlOfALibraryNotYetLoadedIsCreatedAndTalksToItsHost) {
  QWidget host;
  // The library's file name has its own case; the ProgID need not.
  CAxControl* control = CProgIdRegistry::Instance().CreateControl("tvtestplugin.PROBE", &host);
  ASSERT_NE(control, nullptr);
  EXPECT_EQ(control->parentWidget(), &host);
  CExtender extender("TabSetup", control);
  QStringList heard;
  extender.SetEventHandler([&](CExtender& sender, const QString& name, Args& args) {
    heard << sender.Name() + ":" + name + ":" + args.at(0).ToString();
    args[1] = Variant(true);
  });
  Args args{Variant("sample 1")};
  EXPECT_TRUE(extender.Object()->Call("ping", args).ToBool());
  EXPECT_EQ(heard, QStringList{"TabSetup:Pinged:sample 1"});
}

TEST(Plugin, WhatCannotBeCreatedGivesTheClassicNumber) {
  struct Case {
    const char* Name;
    QString ProgId;
  };
  const Case cases[] = {
      {"no such library", "NoSuchLib.Thing"},
      {"no such class in a library that loads", "TvTestPlugin.Nothing"},
      {"a path up out of the plug-in folder", "../x.y"},
      {"a path into a folder", "plugin/TvTestPlugin.Probe"},
      {"an absolute path", "/tmp/libTvTestPlugin.Probe"},
      {"no library part", ".Probe"},
      {"empty", ""},
  };
  QWidget host;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(ErrorOf([&] { CProgIdRegistry::Instance().CreateControl(c.ProgId, &host); }), PlatformError::CannotCreateObject);
  }
  EXPECT_TRUE(host.children().isEmpty());
}
