/*
 * Tests the platform's late-bound member calls and control hosting. A small Counter registers two
 * methods and a property by name, and the tests reach them through Call, Get and Let with names in
 * any case. They check that a method's write to an argument reaches the caller's Args, and that a
 * missing member, too few arguments or text that does not parse gives the platform's error
 * numbers. Controls are made from a ProgId looked up without regard to case and wrapped in a
 * CExtender, whose handler sees each raised event and may change its arguments, or even delete the
 * extender.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPointer>

#include "platform/AutoObject.h"
#include "platform/AxControl.h"
#include "kvbase/testsupport/ErrorOf.h"
#include "platform/PlatformErrors.h"
#include "platform/ProgIdRegistry.h"

namespace {
class Counter : public CAutoObject {
 public:
  Counter() {
    DefineMethod("Add", [this](Args& a) {
      RequireArgs(a, 1);
      mValue += a[0].ToLong();
      return Variant(mValue);
    });
    // Writes its result back through the by-reference argument.
    DefineMethod("ReadInto", [this](Args& a) {
      RequireArgs(a, 1);
      a[0] = Variant(mValue);
      return Variant(int32_t(0));
    });
    DefineProperty("Value", [this](Args&) { return Variant(mValue); },
                   [this](Args&, const Variant& v) { mValue = v.ToLong(); });
  }
  int32_t mValue = 0;
};

}  // namespace

TEST(Automation, CallsMembersByNameWithoutRegardToCase) {
  Counter counter;
  EXPECT_EQ(counter.Call("add", {Variant(int32_t(5))}).ToLong(), 5);
  // The text "2" converts through ToLong, and the count carries over from the last call: 5 + 2
  // gives 7.
  EXPECT_EQ(counter.Call("ADD", {Variant("2")}).ToLong(), 7);
  counter.Let("value", Variant(int32_t(40)));
  EXPECT_EQ(counter.Get("Value").ToLong(), 40);
}

TEST(Automation, WritesByReferenceArgumentsBack) {
  Counter counter;
  counter.mValue = 12;
  // One Empty slot for the method to fill; Call takes the Args itself, so the write made at a[0]
  // is what gets read below.
  Args args{Variant()};
  counter.Call("ReadInto", args);
  EXPECT_EQ(args[0].ToLong(), 12);
}

TEST(Automation, MissingMemberAndBadArgumentsGiveClassicNumbers) {
  Counter counter;
  EXPECT_EQ(ErrorOf([&] { counter.Call("Subtract", {}); }), PlatformError::MemberNotFound);
  EXPECT_EQ(ErrorOf([&] { counter.Call("Add", {}); }), PlatformError::WrongArgCount);
  // "twelve" does not parse as a number, so ToLong inside Add fails with type mismatch before
  // mValue changes.
  EXPECT_EQ(ErrorOf([&] { counter.Call("Add", {Variant("twelve")}); }), PlatformError::TypeMismatch);
}

TEST(Automation, ControlsAreCreatedByProgIdAndTheirEventsReachTheHost) {
  CProgIdRegistry::Instance().RegisterControl("TestLib.Beeper", [](QWidget* parent) {
    auto* control = new CAxControl(parent);
    return control;
  });
  QWidget host;
  CAxControl* control = CProgIdRegistry::Instance().CreateControl("testlib.BEEPER", &host);
  ASSERT_NE(control, nullptr);
  CExtender extender("TabSetup", control);
  QString seen;
  extender.SetEventHandler([&](CExtender& sender, const QString& name, Args& args) {
    seen = sender.Name() + ":" + name + ":" + args.at(0).ToString();
    // The handler gets the raiser's own Args, so this write is seen by the raiser.
    args[1] = Variant(true);  // the host cancels
  });
  Args args{Variant("x"), Variant(false)};
  control->RaiseEvent("StatusChanged", args);
  EXPECT_EQ(seen, "TabSetup:StatusChanged:x");
  EXPECT_TRUE(args[1].ToBool());
  EXPECT_EQ(ErrorOf([&] { CProgIdRegistry::Instance().CreateControl("NoSuchLib.Thing", &host); }),
            PlatformError::CannotCreateObject);
}

TEST(Automation, AHostMayRemoveTheControlFromItsOwnEventHandler) {
  QWidget host;
  auto* control = new CAxControl(&host);
  auto* extender = new CExtender("TabReport", control);
  QPointer<CAxControl> watch(control);
  int emitted = 0;
  QObject::connect(extender, &CExtender::ExtenderEvent, [&] { ++emitted; });
  // The handler deletes the extender that is delivering the event, from inside the delivery.
  extender->SetEventHandler([&](CExtender& sender, const QString&, Args&) { delete &sender; });
  control->RaiseEvent("Closing");
  // No ExtenderEvent signal may reach the connected lambda once the extender was deleted in its
  // handler.
  EXPECT_EQ(emitted, 0);
  // Later events of the control go nowhere.
  control->RaiseEvent("Closing");
  // The control is expected gone only once posted deferred deletions run, so removing its extender
  // leads to a posted delete of the control.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(watch.isNull());
}
