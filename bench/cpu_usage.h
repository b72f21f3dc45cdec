// What a process costs over a few seconds of its event loop: its CPU (user +
// system, all threads, in percent of one core) and its wakeups per second,
// how often any of its threads was put on a CPU (the run count of
// /proc/self/task/*/schedstat, the third field), and the same for the main
// (window) thread alone. Shared by bench_app_cpu and bench_floor.
#pragma once
#include <sys/resource.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>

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

// `startAtMs` (milliseconds since the epoch, 0 for none): the measurement
// starts then instead of after a settling second, so that two programs
// started side by side measure the same stretch of time. On a shared
// machine whose speed drifts from one minute to the next, only figures
// taken at the same time can be compared.
inline Result Measure(const char* scene, const char* goal, int seconds, qint64 startAtMs = 0) {
  // Let the change that set up the scene settle (first paints).
  const qint64 wait = startAtMs > 0 ? startAtMs - QDateTime::currentMSecsSinceEpoch() : 1000;
  if (wait > 0) {
    RunFor(static_cast<int>(wait));
  } else if (startAtMs > 0) {
    // The set-up took longer than the moment allowed: the two programs'
    // figures no longer cover the same seconds.
    std::fprintf(stderr, "%s: measured %lld ms after the moment asked\n", scene,
                 static_cast<long long>(-wait));
  }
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

// The options both benchmarks take after the seconds: `--only SCENE` (the
// one scene to measure, after the set-up that leads to it) and
// `--start-at MS` (see Measure).
struct Options {
  int seconds = 10;
  QByteArray only;
  qint64 startAtMs = 0;
};

// An option it does not know, or one without its value, ends the program
// (exit 2): a mistyped scene must not quietly measure every scene instead.
// `scenes` are the names --only takes.
inline Options ParseOptions(int argc, char** argv, std::initializer_list<const char*> scenes) {
  Options o;
  if (argc > 1) o.seconds = std::atoi(argv[1]);
  const auto known = [&](const QByteArray& scene) {
    for (const char* s : scenes) {
      if (scene == s) return true;
    }
    return false;
  };
  for (int i = 2; i < argc; i += 2) {
    const QByteArray name(argv[i]);
    const QByteArray value = i + 1 < argc ? QByteArray(argv[i + 1]) : QByteArray();
    if (name == "--only" && known(value)) {
      o.only = value;
    } else if (name == "--start-at" && value.toLongLong() > 0) {
      o.startAtMs = value.toLongLong();
    } else {
      std::fprintf(stderr, "%s: unknown option or value: %s %s\n", argv[0], name.constData(),
                   value.constData());
      std::exit(2);
    }
  }
  return o;
}

}  // namespace lumora_bench
