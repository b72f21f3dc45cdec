// The blocking send that carries the link's messages onto the UI thread.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "link/link_messages.h"  // the messages it carries in the program
#include "platform/qt/qt_link_notify.h"

namespace {

struct Recorder : MessageHandler {
  LPARAM_T HandleMessage(uint32_t message, WPARAM_T, LPARAM_T) override {
    EXPECT_EQ(QThread::currentThread(), qApp->thread());
    EXPECT_EQ(inside.fetch_add(1), 0) << "two messages handled at once";
    QThread::msleep(5);
    received.push_back(message);
    inside.fetch_sub(1);
    return 0;
  }
  std::atomic<int> inside{0};
  std::vector<uint32_t> received;  // UI thread only
};

TEST(LinkNotifier, SendersWaitUntilTheUiThreadHandledTheirMessageOneAtATime) {
  Recorder recorder;
  plat::QtLinkNotifier notifier(&recorder);
  std::atomic<int> returned{0};
  std::vector<std::thread> senders;
  for (uint32_t m : {MSG_HID_ATTACHED, MSG_HID_INPUT_READY, MSG_HID_DETACHED}) {
    senders.emplace_back([&, m] {
      notifier.SendBlocking(m, 0, 0);
      returned.fetch_add(1);
    });
  }
  QThread::msleep(50);
  EXPECT_EQ(returned.load(), 0);  // nothing handled until the UI thread runs events
  EXPECT_TRUE(QTest::qWaitFor([&] { return returned.load() == 3; }, 2000));
  for (auto& t : senders) t.join();
  EXPECT_EQ(recorder.received.size(), 3u);
}

TEST(LinkNotifier, HandledInsideAModalDialogsLoop) {
  Recorder recorder;
  plat::QtLinkNotifier notifier(&recorder);
  std::thread sender([&] { notifier.SendBlocking(MSG_HID_ATTACHED, 0, 0); });
  QDialog dialog;
  QTimer::singleShot(0, [&] {
    QTimer* poll = new QTimer(&dialog);
    QObject::connect(poll, &QTimer::timeout, [&] {
      if (!recorder.received.empty()) dialog.accept();
    });
    poll->start(5);
  });
  QTimer::singleShot(3000, &dialog, &QDialog::reject);
  EXPECT_EQ(dialog.exec(), QDialog::Accepted);
  sender.join();
}

TEST(LinkNotifier, CloseReleasesAWaitingSenderAndLaterSendsReturnAtOnce) {
  Recorder recorder;
  plat::QtLinkNotifier notifier(&recorder);
  std::atomic<bool> done{false};
  std::thread sender([&] {
    notifier.SendBlocking(MSG_HID_DETACHED, 0, 0);  // the UI thread never runs events here
    done = true;
  });
  QThread::msleep(30);
  EXPECT_FALSE(done.load());
  notifier.Close();
  sender.join();  // would hang for ever without Close
  const auto start = std::chrono::steady_clock::now();
  std::thread late([&] { notifier.SendBlocking(MSG_HID_ATTACHED, 0, 0); });
  late.join();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
  QTest::qWait(20);  // the queued message is dropped, not handled
  EXPECT_TRUE(recorder.received.empty());
}

TEST(LinkNotifier, ASendFromTheUiThreadIsADirectCall) {
  Recorder recorder;
  plat::QtLinkNotifier notifier(&recorder);
  notifier.SendBlocking(MSG_HID_INPUT_READY, 0, 0);
  EXPECT_EQ(recorder.received, (std::vector<uint32_t>{MSG_HID_INPUT_READY}));
}

}  // namespace

namespace {
TEST(LinkNotifier, CarriesItsMessagesInAnEventTypeRegisteredWithQt) {
  const int type = plat::QtLinkNotifier::EventType();
  EXPECT_GT(type, static_cast<int>(QEvent::User));
  EXPECT_LE(type, static_cast<int>(QEvent::MaxUser));
  EXPECT_EQ(plat::QtLinkNotifier::EventType(), type);  // one type for the process
  // Taken: whoever asks Qt for that number gets another one.
  EXPECT_NE(QEvent::registerEventType(type), type);
}
}  // namespace
