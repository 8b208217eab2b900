#pragma once
#include <QApplication>

// The application object of a program with windows. Before Qt looks at the
// desktop it decides the account's runtime folder (CRuntimeFolder), so Qt,
// the program and the services it starts agree on it without a warning.
// A program that finds no display to show its windows on says so in one
// line on standard error and ends with exit status 1, in place of the
// platform plug-in's warnings and abort.
class CGuiApplication : public QApplication {
 public:
  CGuiApplication(int& argc, char** argv);
  ~CGuiApplication() override;
  CGuiApplication(const CGuiApplication&) = delete;
  CGuiApplication& operator=(const CGuiApplication&) = delete;

  // The line a program without a display ends with, from the environment
  // the display comes from: "KVValidation: no display to show its windows
  // on: DISPLAY is not set".
  static QString NoDisplayLine(const QString& pProgram);
};
