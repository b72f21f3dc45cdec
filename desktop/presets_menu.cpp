/*
 * Turns PresetAnswer values into text for people, styles the presets' small dialogs, and builds
 * the Presets submenu. Each action from the menu or from the save dialog goes to the Presets
 * object, and its answer goes to TellPresetAnswer. That function opens a message box only when
 * PresetAnswerText gives non-empty text. The submenu is rebuilt from Presets on each aboutToShow,
 * so its names and its checked item match the moment it opens.
 */
#include "desktop/presets_menu.h"

#include <QInputDialog>
#include <QMenu>
#include <QMessageBox>

#include "desktop/presets.h"

QString PresetAnswerText(const PresetAnswer& answer) {
  using Kind = PresetAnswer::Kind;
  switch (answer.kind) {
    case Kind::kDone:
      // Done gives empty text, which TellPresetAnswer takes as nothing to show.
      return {};
    case Kind::kRefused:
      switch (answer.refusal) {
        case Refusal::kNotConnected:
          return QStringLiteral("The pad is not connected.");
        case Refusal::kMusicHoldsMode:
          return QStringLiteral(
              "Capture sound is on: switch it off first (this preset keeps it on).");
        case Refusal::kNotSupported:
          return QStringLiteral("Current system is not supported!");
        case Refusal::kHeldOff:
          return QStringLiteral("The lights are held off while the screen is locked.");
        case Refusal::kDisabled:
        case Refusal::kNone:
          return QStringLiteral("The window refused the change.");
      }
      // Reached for a refusal value that the switch does not list.
      return {};
    case Kind::kNotFound:
      return QStringLiteral("There is no such preset.");
    case Kind::kInvalidName:
      return QStringLiteral("A name is 1 to %1 characters, without line breaks.")
          .arg(kMaxPresetNameCodePoints);
    case Kind::kExists:
      return QStringLiteral("Another preset has that name.");
    case Kind::kFull:
      return QStringLiteral("%1 presets are kept already: delete one first.").arg(kMaxPresets);
    case Kind::kFailed:
      return answer.why;
  }
  return {};
}

namespace {
// A name as a menu item's text: an "&" in it is shown, not taken as a key.
QString ItemText(QString name) { return name.replace(QLatin1Char('&'), QStringLiteral("&&")); }
// A caption without the key's mark.
QString Caption(const char* text) { return QString::fromUtf8(text).remove(QLatin1Char('&')); }

// One sheet covers every dialog class used here, including QMessageBox and QInputDialog, so
// StyleAsSkin suits each dialog this file opens.
const char* const kSkinDialogStyle =
    "QDialog, QMessageBox, QInputDialog, QGroupBox, QListWidget { background: #140000;"
    " color: white; }"
    "QLabel, QCheckBox { color: white; }"
    "QGroupBox { border: 1px solid #500000; margin-top: 1.2em; padding: 6px; }"
    "QGroupBox::title { subcontrol-origin: margin; left: 6px; }"
    "QListWidget { border: 1px solid #500000; }"
    "QListWidget::item:selected { background: #500000; color: yellow; }"
    "QLineEdit { background: #280000; color: white; border: 1px solid #500000; padding: 2px;"
    " selection-background-color: #500000; selection-color: yellow; }"
    "QPushButton { background: #280000; color: white; border: 1px solid #500000;"
    " padding: 3px 8px; }"
    "QPushButton:hover, QPushButton:focus { color: yellow; }"
    "QPushButton:disabled { color: #806060; }";

}  // namespace

void StyleAsSkin(QWidget& dialog) { dialog.setStyleSheet(QString::fromLatin1(kSkinDialogStyle)); }

void TellPresetAnswer(QWidget* parent, const PresetAnswer& answer) {
  const QString text = PresetAnswerText(answer);
  if (text.isEmpty()) return;
  // The title is the submenu's caption with its key mark removed: "&Presets" shows as "Presets".
  QMessageBox box(QMessageBox::NoIcon, Caption(kPresetsMenuText), text, QMessageBox::Ok, parent);
  StyleAsSkin(box);
  box.exec();
}

void SavePresetAs(Presets& presets, QWidget* parent) {
  QInputDialog dialog(parent);
  StyleAsSkin(dialog);
  dialog.setWindowTitle(Caption(kSavePresetText));
  dialog.setLabelText(QStringLiteral("Name of the preset:"));
  // The preset in effect is offered as the name, so saving over it takes one Enter and then the
  // replace question.
  dialog.setTextValue(presets.InEffect().value_or(QString()));
  if (dialog.exec() != QDialog::Accepted) return;
  const QString name = dialog.textValue();
  // Contains trims as Save does, so " Evening " asks about "Evening", and the question shows that
  // trimmed name.
  if (presets.Contains(name)) {
    QMessageBox ask(
        QMessageBox::NoIcon, Caption(kPresetsMenuText),
        QStringLiteral("Replace the preset \"%1\" with the lighting now?").arg(name.trimmed()),
        QMessageBox::Yes | QMessageBox::No, parent);
    StyleAsSkin(ask);
    if (ask.exec() != QMessageBox::Yes) return;
  }
  TellPresetAnswer(parent, presets.Save(name));
}

void AddPresetsMenu(QMenu& menu, Presets& presets, QWidget* parent) {
  QMenu* const sub = menu.addMenu(QString::fromUtf8(kPresetsMenuText));
  const auto build = [sub, &presets, parent] {
    // clear() drops the previous actions together with their connections, so each opening starts
    // from an empty submenu.
    sub->clear();
    const QStringList names = presets.Names();
    const std::optional<QString> inEffect = presets.InEffect();
    for (const QString& name : names) {
      // The item text escapes "&": a preset named R&B becomes "R&&B" and shows as R&B, instead of
      // underlining B.
      QAction* const item = sub->addAction(ItemText(name));
      item->setCheckable(true);
      item->setChecked(inEffect == name);
      QObject::connect(item, &QAction::triggered, sub,
                       [&presets, parent, name] { TellPresetAnswer(parent, presets.Apply(name)); });
    }
    if (!names.isEmpty()) sub->addSeparator();
    QObject::connect(sub->addAction(QString::fromUtf8(kSavePresetText)), &QAction::triggered, sub,
                     [&presets, parent] { SavePresetAs(presets, parent); });
    QMenu* const remove = sub->addMenu(QString::fromUtf8(kDeletePresetText));
    // With no presets the Delete submenu is still present but disabled.
    remove->setEnabled(!names.isEmpty());
    for (const QString& name : names) {
      QObject::connect(remove->addAction(ItemText(name)), &QAction::triggered, sub,
                       [&presets, parent, name] {
                         QMessageBox ask(QMessageBox::NoIcon, Caption(kPresetsMenuText),
                                         QStringLiteral("Delete the preset \"%1\"?").arg(name),
                                         QMessageBox::Yes | QMessageBox::No, parent);
                         StyleAsSkin(ask);
                         if (ask.exec() == QMessageBox::Yes)
                           TellPresetAnswer(parent, presets.Delete(name));
                       });
    }
  };
  // The submenu is also built once now, so it has its items before the first aboutToShow.
  build();
  QObject::connect(sub, &QMenu::aboutToShow, sub, build);
}
