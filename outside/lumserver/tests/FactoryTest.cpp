/*
 * Checks that CInstrumentServerFactory::Create returns whatever the installed factory makes and
 * raises CannotCreateObject when that factory yields no object. An empty factory is installed at
 * the end so later tests start from the default.
 */
#include <gtest/gtest.h>

#include "lumserver/IInstrumentServer.h"
#include "lumserver/testsupport/NullServer.h"


TEST(InstrumentServerFactory, InstalledFactoryMakesTheObjectsAndAFailingOneRaises) {
  CInstrumentServerFactory::SetFactory([] { return std::make_unique<CNullServer>(); });
  auto server = CInstrumentServerFactory::Create();
  ASSERT_TRUE(server);
  EXPECT_EQ(server->BusyText(), QStringLiteral("*BUSY*"));

  CInstrumentServerFactory::SetFactory([] { return std::unique_ptr<IInstrumentServer>(); });
  try {
    CInstrumentServerFactory::Create();
    FAIL() << "no object must raise";
  } catch (const KvError& e) {
    EXPECT_EQ(e.Number(), PlatformError::CannotCreateObject);
  }
  CInstrumentServerFactory::SetFactory({});
}
