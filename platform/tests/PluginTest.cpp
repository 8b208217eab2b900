/*
 * Exercises CProgIdRegistry, which makes a control or object from a ProgID of the form
 * library.Class, loading the named plug-in library on first use. Failures surface as
 * CannotCreateObject, with PlatformError's context and LastLoadError holding the reason.
 */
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
  // The extender names the control "TabSetup" and passes its events to the handler set below.
  CExtender extender("TabSetup", control);
  QStringList heard;
  extender.SetEventHandler([&](CExtender& sender, const QString& name, Args& args) {
    heard << sender.Name() + ":" + name + ":" + args.at(0).ToString();
    // The handler answers through args by setting the second value, and the call is expected to
    // return true.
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
  // ProgIDs that leave the plug-in folder, name a folder or an absolute path, or lack the library
  // part are refused like unknown ones.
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
  // No failed attempt may leave a widget behind on the host.
  EXPECT_TRUE(host.children().isEmpty());
}

TEST(Plugin, ALibraryThatCannotLoadGivesTheClassicNumberWithTheLoadersReason) {
  QWidget host;
  CProgIdRegistry& registry = CProgIdRegistry::Instance();
  PlatformError::SetContext(QString());
  // Bound at load time, the missing function stops the load here; bound
  // lazily, it would end the test program when the library registers.
  EXPECT_EQ(ErrorOf([&] { registry.CreateControl("TvBrokenPlugin.Probe", &host); }), PlatformError::CannotCreateObject);
  // Asked with another class and another case, LastLoadError still gives the library's reason.
  const QString reason = registry.LastLoadError("tvbrokenplugin.Other");
  EXPECT_TRUE(reason.contains("libTvBrokenPlugin.so")) << qPrintable(reason);
  EXPECT_TRUE(reason.contains("TvNowhere")) << qPrintable(reason);
  EXPECT_EQ(PlatformError::Context(), reason) << "the reason goes with the error";
  EXPECT_EQ(PlatformError::Text(PlatformError::CannotCreateObject), "Cannot create object");

  // A second attempt does not load again and still knows why.
  EXPECT_EQ(ErrorOf([&] { registry.CreateObject("TvBrokenPlugin.Probe"); }), PlatformError::CannotCreateObject);
  EXPECT_EQ(registry.LastLoadError("TvBrokenPlugin.Probe"), reason);

  EXPECT_EQ(ErrorOf([&] { registry.CreateControl("TvNoSuchLibrary.Probe", &host); }), PlatformError::CannotCreateObject);
  EXPECT_TRUE(PlatformError::Context().contains("libTvNoSuchLibrary.so not found")) << qPrintable(PlatformError::Context());
  EXPECT_EQ(ErrorOf([&] { registry.CreateControl("TvTestPlugin.Nothing", &host); }), PlatformError::CannotCreateObject);
  // An empty load error means the library loaded; the context then names the unregistered class.
  EXPECT_EQ(registry.LastLoadError("TvTestPlugin.Nothing"), "") << "the library loaded";
  EXPECT_EQ(PlatformError::Context(), "TvTestPlugin.Nothing is not registered");
  PlatformError::SetContext(QString());
}

TEST(Plugin, TwoLibrariesWithAHelperClassOfTheSameNameEachRunTheirOwn) {
  QWidget host;
  // Each library must run its own helper class despite the shared name, so A answers "A" and B
  // answers "B".
  CAxControl* a = CProgIdRegistry::Instance().CreateControl("TvTwinA.Twin", &host);
  CAxControl* b = CProgIdRegistry::Instance().CreateControl("TvTwinB.Twin", &host);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->Call("Letter").ToString(), QString("A"));
  EXPECT_EQ(b->Call("Letter").ToString(), QString("B"));
}
