/*
 * Builds the dialogs at fixed sizes from dialog-unit rectangles converted by DluRect. AboutDialog
 * fills AboutBox's two labels from its owner window in OnInitDialog, which its constructor runs.
 * Tip keeps its small fixed layout, or widens to 640 pixels to hold the access help with OK below
 * it.
 */
#include "app/dialogs.h"

#include <QLabel>
#include <QPushButton>

#include "app/CLumora20Dlg.h"

namespace {
// Dialog units of the resources in pixels at 96 dpi (9-point face: 7 x 15
// base units; 8-point: 6 x 13): x = dlu * base / 4, y = dlu * base / 8.
QRect DluRect(int x, int y, int w, int h, int baseX, int baseY) {
  // Integer division throughout: DluRect(12, 9, 95, 13, 7, 15) gives x 84/4 = 21, y 135/8 = 16,
  // width 665/4 = 166 and height 195/8 = 24.
  return QRect(x * baseX / 4, y * baseY / 8, w * baseX / 4, h * baseY / 8);
}
}  // namespace

AboutBox::AboutBox(QWidget* owner) : QDialog(owner) {
  setWindowTitle(QString::fromUtf8(kAboutCaption));
  setModal(true);
  setFixedSize(DluRect(0, 0, 180, 67, 7, 15).size());
  m_appVersionText = new QLabel(QString::fromUtf8(kAboutResourceVersion), this);
  m_appVersionText->setObjectName(QStringLiteral("static1000"));
  m_appVersionText->setGeometry(DluRect(12, 9, 95, 13, 7, 15));
  m_firmwareText = new QLabel(QString(), this);
  m_firmwareText->setObjectName(QStringLiteral("static1001"));
  m_firmwareText->setGeometry(DluRect(12, 26, 140, 13, 7, 15));
}

AboutDialog::AboutDialog(CLumora20Dlg& owner) : AboutBox(&owner), m_owner(owner) { OnInitDialog(); }

bool AboutDialog::OnInitDialog() {
  // Until the pad is ready, the firmware label keeps its empty text.
  if (m_owner.m_deviceReady) {
    m_firmwareText->setText(QStringLiteral("Firmware Version:V%1.%2")
                                .arg(m_owner.m_firmwareMajor, m_owner.m_firmwareMinor));
  }
  m_appVersionText->setText(m_owner.m_appVersion);
  return true;
}

Tip::Tip(QWidget* owner, const QString& accessHelp) : QDialog(owner) {
  setWindowTitle(QString::fromUtf8(kTipCaption));
  setModal(true);
  auto* text = new QLabel(QString::fromUtf8(kTipText), this);
  text->setObjectName(QStringLiteral("tipText"));
  text->setWordWrap(true);
  text->setGeometry(DluRect(6, 11, 119, 26, 6, 13));
  auto* ok = new QPushButton(QStringLiteral("OK"), this);
  ok->setObjectName(QStringLiteral("okButton"));
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  if (accessHelp.isEmpty()) {
    setFixedSize(DluRect(0, 0, 129, 62, 6, 13).size());
    ok->setGeometry(DluRect(73, 43, 50, 14, 6, 13));
    return;
  }
  // The rule lines are long: a wider box, the help below the notice.
  auto* help = new QLabel(accessHelp, this);
  help->setObjectName(QStringLiteral("accessHelp"));
  help->setWordWrap(true);
  help->setTextInteractionFlags(Qt::TextSelectableByMouse);
  const int width = 640;
  // The notice's bottom, 17 + 42 - 1 = 58, puts the help at y 67; adjustSize then sets its height
  // to the text wrapped at the fixed width.
  help->setGeometry(9, 9 + DluRect(6, 11, 119, 26, 6, 13).bottom(), width - 18, 10);
  help->setFixedWidth(width - 18);
  help->adjustSize();
  const QRect okRect = DluRect(73, 43, 50, 14, 6, 13);
  // OK sits 9 pixels from the right edge and 12 below the help, and the box ends 10 below OK.
  ok->setGeometry(width - okRect.width() - 9, help->geometry().bottom() + 12, okRect.width(),
                  okRect.height());
  setFixedSize(width, ok->geometry().bottom() + 10);
}
