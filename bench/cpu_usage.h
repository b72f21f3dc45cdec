// What a process costs over a few seconds of its event loop: its CPU (user +
// system, all threads, in percent of one core) and its wakeups per second,
// how often any of its threads was put on a CPU (the run count of
// /proc/self/task/*/schedstat, the third field), and the same for the main
// (window) thread alone. Shared by bench_app_cpu and bench_floor.
#pragma once
#include <sys/resource.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTimer>

namespace lumora_bench {

struct Usage {
  double cpuSeconds = 0;            // user + system, every thread of the process
  unsigned long long runs = 0;      // times any thread was put on a CPU
  unsigned long long mainRuns = 0;  // the same for the main (window) thread
};

// The third field of a schedstat file: how many times the task ran.
inline unsigned long long RunCount(const QString& schedstatPath) {
  QFile file(schedstatPath);
  if (!file.open(QIODevice::ReadOnly)) return 0;
  const QList<QByteArray> fields = file.readAll().simplified().split(' ');
  return fields.size() >= 3 ? fields[2].toULongLong() : 0;
}

inline Usage ReadUsage() {
  Usage u;
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  u.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                 static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  const QString tasks = QStringLiteral("/proc/self/task");
  for (const QString& tid : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    u.runs += RunCount(tasks + QLatin1Char('/') + tid + QStringLiteral("/schedstat"));
  }
  u.mainRuns =
      RunCount(tasks + QLatin1Char('/') + QString::number(getpid()) + QStringLiteral("/schedstat"));
  return u;
}

// Runs the event loop for `ms` milliseconds: one timer, no polling.
inline void RunFor(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
  loop.exec();
}

struct Result {
  const char* scene;
  const char* goal;
  double cpuPercent;
  double wakeupsPerSecond;
  double mainWakeupsPerSecond;
};

inline Result Measure(const char* scene, const char* goal, int seconds) {
  RunFor(1000);  // let the change that set up the scene settle (first paints)
  const Usage before = ReadUsage();
  QElapsedTimer wall;
  wall.start();
  RunFor(seconds * 1000);
  const double elapsed = static_cast<double>(wall.nsecsElapsed()) / 1e9;
  const Usage after = ReadUsage();
  // A thread that ended meanwhile takes its count with it; never below zero.
  const auto perSecond = [&](unsigned long long a, unsigned long long b) {
    return b > a ? static_cast<double>(b - a) / elapsed : 0.0;
  };
  return Result{scene, goal, 100.0 * (after.cpuSeconds - before.cpuSeconds) / elapsed,
                perSecond(before.runs, after.runs), perSecond(before.mainRuns, after.mainRuns)};
}

}  // namespace lumora_bench
