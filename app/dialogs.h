// The main window's three small modal dialogs: the About dialog with the
// application's and the pad's firmware versions, the plain About box of the
// window menu, and the notice that the pad is not connected.
#pragma once
#include <QDialog>

#include "app/product.h"

class QLabel;
class CLumora20Dlg;

// Texts of the dialog resources, unchanged.
inline constexpr const char* kAboutCaption = "About " LUMORA_PRODUCT_NAME;
inline constexpr const char* kAboutResourceVersion = "App Version:V2.0";
inline constexpr const char* kTipCaption = "Tip";
inline constexpr const char* kTipText = "The Lumora is not connected and can not be operated";

// The About box (static 1000: the application version, static 1001: the
// firmware line); no buttons: closed with the close box or Escape.
class AboutBox : public QDialog {
 public:
  explicit AboutBox(QWidget* owner);
  QLabel* m_appVersionText = nullptr;  // static 1000
  QLabel* m_firmwareText = nullptr;    // static 1001, empty by default
};

// From the drop-down menu's "About": the application version from the main
// window, and "Firmware Version:V<major>.<minor>" only while the pad has
// reported its version. The main window that opens it is its owner and the
// source of both versions.
class AboutDialog : public AboutBox {
 public:
  explicit AboutDialog(CLumora20Dlg& owner);
  bool OnInitDialog();

 private:
  CLumora20Dlg& m_owner;
};

// From the window menu: the same box, straight from the resource.
class CAboutDlg : public AboutBox {
 public:
  explicit CAboutDlg(QWidget* owner) : AboutBox(owner) {}
};

// Shown when the user clicks below the title strip while no pad is open.
// `accessHelp`, when not empty, is shown below the notice (selectable, so
// that the rule can be copied): the pad is there but this user may not open
// it. The dialog grows to hold it.
class Tip : public QDialog {
 public:
  explicit Tip(QWidget* owner, const QString& accessHelp = {});
};
