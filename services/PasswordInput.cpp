/*
 * Reads a new password from standard input. When that is a terminal, it prompts on stderr, reads
 * two entries with echo off, and accepts them only when they match; otherwise it takes one line as
 * it is. The std::string copies are zeroed before they are released.
 */
#include "PasswordInput.h"

#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <string>

namespace {

// One line of standard input, without its line end.
std::optional<std::string> ReadLine() {
  std::string line;
  if (!std::getline(std::cin, line)) return std::nullopt;
  // A line ending in CR LF keeps no '\r' in the password.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

std::optional<std::string> ReadHidden(const QString& pPrompt) {
  std::fprintf(stderr, "%s", qPrintable(pPrompt));
  std::fflush(stderr);
  termios saved{};
  // The settings are changed, and later put back, only when they could be read.
  const bool restore = tcgetattr(STDIN_FILENO, &saved) == 0;
  if (restore) {
    termios quiet = saved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
  }
  std::optional<std::string> line = ReadLine();
  // Restored even when the input ended, so the terminal is not left without echo.
  if (restore) tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
  std::fprintf(stderr, "\n");
  return line;
}

void Wipe(std::string& pText) {
  // Volatile writes keep the zeroing from being dropped as dead stores.
  volatile char* bytes = pText.data();
  for (size_t i = 0; i < pText.size(); ++i) bytes[i] = 0;
  pText.clear();
}

}  // namespace

std::optional<QString> ReadNewPassword(const QString& pPrompt) {
  if (!isatty(STDIN_FILENO)) {
    std::optional<std::string> line = ReadLine();
    if (!line) return std::nullopt;
    const QString password = QString::fromStdString(*line);
    Wipe(*line);
    return password;
  }
  std::optional<std::string> first = ReadHidden(pPrompt);
  if (!first) return std::nullopt;
  std::optional<std::string> second = ReadHidden(QStringLiteral("Again: "));
  // A missing second entry counts as a mismatch.
  const bool same = second && *second == *first;
  const QString password = QString::fromStdString(*first);
  Wipe(*first);
  if (second) Wipe(*second);
  if (!same) return std::nullopt;
  return password;
}
