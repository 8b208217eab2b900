#pragma once
#include <memory>
#include <optional>
#include <QString>

class CConfig;
class QWidget;

// A window position as the user setting "WinPos" stores it: edges and
// sizes in twips, the state 0 normal, 1 minimized, 2 maximized. The text is
// "top;left;height;width;state;", e.g. "1200;1500;6000;9000;0;".
struct CWinPos {
  double Top = 0;
  double Left = 0;
  double Height = 0;
  double Width = 0;
  int State = 0;

  QString ToText() const;
  // Nothing for a text that is not a whole position: empty, fewer than five
  // fields, or a field that is not a number. Such a setting is treated like
  // a missing one, so a damaged value never spoils the start.
  static std::optional<CWinPos> Parse(const QString& pText);
};

// The option defaults and the window position of the main window.
class ModAppOptions {
 public:
  // Add the data options (application configuration) and the display
  // options (user configuration) that are missing; an existing key is left
  // alone, whatever its value or data type. Nothing is saved here.
  static void AddDataOptionDefaults(const std::shared_ptr<CConfig>& pConfig);
  static void AddDisplayOptionDefaults(const std::shared_ptr<CConfig>& pConfig);

  // Places pForm from the user setting "WinPos": maximized without a usable
  // setting or for state 2, minimized for state 1; otherwise normal, with
  // each edge or size applied only when it passes (edges not negative,
  // sizes above 0). Call before the form is shown.
  static void RestoreWindowPos(QWidget* pForm);
  // Stores pForm's current position as "WinPos"; 0 or the save's error.
  static int32_t SaveWindowPos(QWidget* pForm);
};
