/*
 * Starts each windowed program found beside the test binary with no usable display, and expects
 * exit code 1 and one line on standard error naming the program and the reason.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QProcess>

// Every program with windows, started where there is no display, ends at
// once with one line that says so, not with the platform plug-in's abort.
TEST(ProgramStart, WithoutADisplayEveryWindowedProgramSaysSoInOneLine) {
  struct Case {
    const char* Display;  // nullptr: unset
    const char* Reason;
  };
  const Case cases[] = {
      {nullptr, "DISPLAY is not set"},
      {":9999", "the display \":9999\" cannot be opened"},
  };
  for (const char* program : {"KVValidation", "KVAcquisition", "Quillet"}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(program) + " " + (c.Display ? c.Display : "unset"));
      QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
      // Removing the platform override and the Wayland display leaves DISPLAY alone to decide
      // whether a display exists.
      for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) env.remove(QString::fromLatin1(name));
      if (c.Display) env.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(c.Display));
      QProcess process;
      process.setProcessEnvironment(env);
      process.start(QDir(QCoreApplication::applicationDirPath()).filePath(QString::fromLatin1(program)), {});
      // A program that hangs instead of ending fails the test after 20 seconds.
      ASSERT_TRUE(process.waitForFinished(20000));
      EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
      EXPECT_EQ(process.exitCode(), 1);
      EXPECT_EQ(QString::fromLocal8Bit(process.readAllStandardError()),
                QStringLiteral("%1: no display to show its windows on: %2\n").arg(QString::fromLatin1(program),
                                                                               QString::fromLatin1(c.Reason)));
    }
  }
}
