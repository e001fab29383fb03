// Drives the main window through one Tree Copy run (a capacity check by
// default) over a tree, offscreen, with scripted dialogs, and reports the
// run's time and the longest gap between two passes of the event loop: by
// the clock on the wall, and by the processor time the window's thread
// spent in a gap (its own work, without the waits a loaded machine adds).
//
// usage: window_bench SOURCE DESTINATION [--copy] [--jobs N]
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <sys/resource.h>
#include <time.h>

#include "lastaccess/last_access_setting.h"
#include "tests/scripted_dialogs.h"
#include "window/Tmbrl.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: window_bench SOURCE DESTINATION [--copy] [--jobs N]\n");
    return 2;
  }
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  tamberlo::window::ScriptedDialogs dialogs;
  tamberlo::lastaccess::UnavailableStore store;
  tamberlo::window::TFrmTmbrl w(dialogs, store);
  w.show();
  w.ComboBox1->setEditText(QString::fromLocal8Bit(argv[1]));
  w.ComboBox2->setEditText(QString::fromLocal8Bit(argv[2]));
  w.CheckBox2->setChecked(true);
  w.DateTimePicker2->setDate(QDate(1601, 1, 1));
  w.CheckBox6->setChecked(false);
  bool copy = false;
  for (int i = 3; i < argc; ++i) {
    if (std::strcmp(argv[i], "--copy") == 0) copy = true;
    if (std::strcmp(argv[i], "--jobs") == 0 && i + 1 < argc) w.SetCopyJobs(std::atoi(argv[++i]));
  }
  w.JvCheckBox1->setChecked(!copy);

  // A 1 ms timer stands for the user: the longest wait between two of its
  // ticks is the longest the window kept someone waiting.
  auto threadCpuUs = [] {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<qint64>(t.tv_sec) * 1000000 + t.tv_nsec / 1000;
  };
  QElapsedTimer clock;
  qint64 last = 0, longest = 0, longestAt = 0;
  qint64 lastCpu = 0, longestCpu = 0, longestCpuAt = 0;
  QTimer tick;
  tick.setTimerType(Qt::PreciseTimer);
  QObject::connect(&tick, &QTimer::timeout, [&] {
    qint64 now = clock.elapsed();
    if (now - last > longest) {
      longest = now - last;
      longestAt = now;
    }
    last = now;
    const qint64 cpu = threadCpuUs();
    if (cpu - lastCpu > longestCpu) {
      longestCpu = cpu - lastCpu;
      longestCpuAt = now;
    }
    lastCpu = cpu;
  });

  QElapsedTimer run;
  // The run starts once the window has been shown and painted, as a user
  // clicks only then.
  QTimer::singleShot(500, [&] {
    clock.start();
    lastCpu = threadCpuUs();
    tick.start(1);
    run.start();
    const std::clock_t cpu = std::clock();
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    w.Button1Click();
    qint64 ms = run.elapsed();
    // The end of the run up to here is a gap too.
    if (clock.elapsed() - last > longest) {
      longest = clock.elapsed() - last;
      longestAt = clock.elapsed();
    }
    if (threadCpuUs() - lastCpu > longestCpu) {
      longestCpu = threadCpuUs() - lastCpu;
      longestCpuAt = clock.elapsed();
    }
    const long long cpuMs = static_cast<long long>((std::clock() - cpu) * 1000 / CLOCKS_PER_SEC);
    tick.stop();
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    auto ms_of = [](const timeval& a, const timeval& b) {
      return (b.tv_sec - a.tv_sec) * 1000LL + (b.tv_usec - a.tv_usec) / 1000;
    };
    std::printf("user %lld ms, system %lld ms, page faults %ld\n", ms_of(before.ru_utime, after.ru_utime),
                ms_of(before.ru_stime, after.ru_stime), after.ru_minflt - before.ru_minflt);
    std::printf(
        "window run: %lld ms, %zu entries, longest gap between event-loop passes: %lld ms (ending at %lld ms), cpu %lld "
        "ms\n",
        static_cast<long long>(ms), w.ProcessedList().Count(), static_cast<long long>(longest),
        static_cast<long long>(longestAt), cpuMs);
    std::printf("longest gap in the window thread's processor time: %lld ms (ending at %lld ms)\n",
                static_cast<long long>(longestCpu / 1000), static_cast<long long>(longestCpuAt));
    std::printf("report: %s\n", dialogs.messages.join(" / ").toUtf8().constData());
    app.quit();
  });
  return app.exec();
}
