/*
 * Builds the Preferences dialog: four check boxes bound to NightWatch's setters, and a list of
 * preset names whose buttons call Presets and the shared presets-menu helpers. Refill is the one
 * place that copies the services' state into the widgets. It runs after each check-box click,
 * after Apply and on each Presets::Changed, so the widgets are reread rather than tracked.
 */
#include "desktop/preferences_dialog.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>
#include <functional>

#include "desktop/night_watch.h"
#include "desktop/presets.h"
#include "desktop/presets_menu.h"

PreferencesDialog::PreferencesDialog(NightWatch& night, Presets& presets, QWidget* parent)
    : QDialog(parent), m_night(night), m_presets(presets) {
  setWindowTitle(QStringLiteral("Preferences"));
  StyleAsSkin(*this);
  auto* layout = new QVBoxLayout(this);

  auto* prefs = new QGroupBox(QStringLiteral("Preferences"), this);
  auto* prefsLayout = new QVBoxLayout(prefs);
  m_locked = new QCheckBox(QString::fromUtf8(kLightsOffLockedText), prefs);
  m_asleep = new QCheckBox(QString::fromUtf8(kLightsOffAsleepText), prefs);
  m_login = new QCheckBox(QString::fromUtf8(kStartAtLoginText), prefs);
  m_openRgb = new QCheckBox(QString::fromUtf8(kOpenRgbServerText), prefs);
  for (QCheckBox* box : {m_locked, m_asleep, m_login, m_openRgb}) prefsLayout->addWidget(box);
  layout->addWidget(prefs);
  // A change that could not be saved is shown and the box goes back.
  const auto bind = [this](QCheckBox* box, std::function<QString(bool)> set) {
    connect(box, &QCheckBox::clicked, this, [this, set = std::move(set)](bool on) {
      const QString why = set(on);
      if (!why.isEmpty()) QMessageBox::warning(this, windowTitle(), why);
      Refill();
    });
  };
  bind(m_locked, [this](bool on) { return m_night.SetLightsOffWhenLocked(on); });
  bind(m_asleep, [this](bool on) { return m_night.SetLightsOffWhileAsleep(on); });
  bind(m_login, [this](bool on) { return m_night.SetStartAtLogin(on); });
  bind(m_openRgb, [this](bool on) { return m_night.SetOpenRgbServer(on); });

  auto* box = new QGroupBox(QStringLiteral("Presets"), this);
  auto* boxLayout = new QVBoxLayout(box);
  m_list = new QListWidget(box);
  boxLayout->addWidget(m_list);
  auto* buttons = new QHBoxLayout();
  auto* apply = new QPushButton(QStringLiteral("&Apply"), box);
  auto* rename = new QPushButton(QStringLiteral("&Rename…"), box);
  auto* remove = new QPushButton(QStringLiteral("&Delete"), box);
  auto* save = new QPushButton(QStringLiteral("&Save current lighting as…"), box);
  for (QPushButton* b : {apply, rename, remove}) buttons->addWidget(b);
  boxLayout->addLayout(buttons);
  boxLayout->addWidget(save);
  layout->addWidget(box);
  auto* close = new QPushButton(QStringLiteral("Close"), this);
  layout->addWidget(close, 0, Qt::AlignRight);
  connect(close, &QPushButton::clicked, this, &QDialog::accept);

  // Applying a preset changes no saved preset, so Presets::Changed does not fire; this explicit
  // Refill moves the bold mark to the preset now in effect.
  connect(apply, &QPushButton::clicked, this, [this] {
    if (!Selected().isEmpty()) TellPresetAnswer(this, m_presets.Apply(Selected()));
    Refill();
  });
  // Double-clicking an item or pressing Enter on it applies it, through the Apply button's
  // handler.
  connect(m_list, &QListWidget::itemActivated, apply, &QPushButton::click);
  connect(rename, &QPushButton::clicked, this, [this] {
    const QString from = Selected();
    if (from.isEmpty()) return;
    bool ok = false;
    const QString to =
        QInputDialog::getText(this, QStringLiteral("Rename preset"), QStringLiteral("New name:"),
                              QLineEdit::Normal, from, &ok);
    // No Refill here: a successful rename emits Presets::Changed, which refills; the old name is
    // gone by then, so no item stays selected.
    if (ok) TellPresetAnswer(this, m_presets.Rename(from, to));
  });
  connect(remove, &QPushButton::clicked, this, [this] {
    const QString name = Selected();
    if (name.isEmpty()) return;
    if (QMessageBox::question(this, windowTitle(),
                              QStringLiteral("Delete the preset \"%1\"?").arg(name)) ==
        QMessageBox::Yes) {
      TellPresetAnswer(this, m_presets.Delete(name));
    }
  });
  connect(save, &QPushButton::clicked, this, [this] { SavePresetAs(m_presets, this); });
  // Whoever changes the presets (a script too), the list follows.
  connect(&m_presets, &Presets::Changed, this, [this] { Refill(); });
  // Clearing the list and setting its current item both emit currentRowChanged, so each Refill
  // also updates these buttons.
  const auto enable = [this, apply, rename, remove] {
    const bool any = m_list->currentItem() != nullptr;
    for (QPushButton* b : {apply, rename, remove}) b->setEnabled(any);
  };
  connect(m_list, &QListWidget::currentRowChanged, this, enable);
  Refill();
  // On an empty list nothing emits currentRowChanged, so without this call the three buttons would
  // start enabled.
  enable();
}

QString PreferencesDialog::Selected() const {
  const QListWidgetItem* item = m_list->currentItem();
  return item ? item->text() : QString();
}

void PreferencesDialog::Refill() {
  m_locked->setChecked(m_night.LightsOffWhenLocked());
  m_asleep->setChecked(m_night.LightsOffWhileAsleep());
  m_login->setChecked(m_night.ReadStartAtLogin());
  m_openRgb->setChecked(m_night.OpenRgbServer());
  // The selection is read before clear() and restored by name, so it survives a refill; a preset
  // that was deleted or renamed leaves nothing selected.
  const QString selected = Selected();
  const std::optional<QString> inEffect = m_presets.InEffect();
  m_list->clear();
  for (const QString& name : m_presets.Names()) {
    auto* item = new QListWidgetItem(name, m_list);
    QFont font = item->font();
    // `inEffect` is an optional, and an empty one equals no name, so when no preset matches the
    // window's lighting nothing is bold.
    font.setBold(inEffect == name);
    item->setFont(font);
    if (name == selected) m_list->setCurrentItem(item);
  }
}
