#pragma once
#include <optional>
#include <QString>

// Reads a password for the command-line tools: from the terminal without
// echo, asked twice so that a typing error is not stored, or as one line
// of standard input when that is not a terminal (scripts). Passwords never
// come from the command line, where other users of the machine can see
// them. Nothing when the input ends, or when the two entries differ.
std::optional<QString> ReadNewPassword(const QString& pPrompt);
