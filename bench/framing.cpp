// Benchmarks of the framing window on a 24-megapixel camera picture (6000 x 4000, 32-bit ARGB), offscreen:
// opening it (the subject set and the first paint), one drag or wheel step redrawn, and the ways of reducing
// the picture to the view's size that the display copy could be made with.
#include "bench/CameraPicture.h"
#include "app/FramingView.h"
#include "app/U_FramingDlg.h"
#include "app/U_MainDlgTexts.h"
#include "sheet/Resample.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QWindow>
#include <QWheelEvent>

#include <benchmark/benchmark.h>

#include <cstdint>

namespace {

QString Text(int position)
{
    return MainDlgBuiltInTexts().value(position);
}

// A portrait's face in the middle of the picture, a third of its height tall.
FaceMarks Face()
{
    FaceMarks marks;
    marks.face = QRectF(2600, 1400, 800, 1100);
    marks.eyes = { QPointF(2800, 1750), QPointF(3200, 1750) };
    marks.chin = QPointF(3000, 2600);
    marks.crown = QPointF(3000, 1250);
    return marks;
}

FramingSubject Subject()
{
    FramingSubject subject;
    subject.picture = CameraPicture();
    subject.rule.head = { 0.70, 0.80 };
    subject.rule.eyes = RuleRange { 0.56, 0.69 };
    subject.formatLabel = QStringLiteral("35 x 45 mm (Germany)");
    return subject;
}

// Shows the window and waits until it is on screen, so that a repaint paints.
bool ShowAndExpose(QWidget& window)
{
    window.show();
    for (int i = 0; i < 1000 && !(window.windowHandle() && window.windowHandle()->isExposed()); ++i)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    QApplication::processEvents();
    return window.windowHandle() && window.windowHandle()->isExposed();
}

// The window at its default size, on screen, with the face known.
struct Window {
    TFramingDlg dialog { Text };
    Window()
    {
        dialog.SetSubject(Subject());
        ShowAndExpose(dialog);
        dialog.SetFace(Face(), QString());
        // The status lines that came with the face made the view smaller: let its copy be made again.
        QElapsedTimer settle;
        settle.start();
        while (settle.elapsed() < 400)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        dialog.View()->repaint();
    }
};

// A new window each time: made, its subject set, shown and painted. The counters split the time (in ms).
// Argument 0: a 600 x 400 picture, for the window's own cost; 1: the 24-megapixel picture.
void BM_OpenWindow(benchmark::State& state)
{
    FramingSubject subject = Subject();
    if (state.range(0) == 0)
        subject.picture = CameraPicture().copy(0, 0, 600, 400);
    double made = 0;
    double shown = 0;
    double painted = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        TFramingDlg dialog(Text);
        dialog.SetSubject(subject);
        made += clock.nsecsElapsed() / 1e6;
        clock.restart();
        if (!ShowAndExpose(dialog))
            state.SkipWithError("the window did not come on screen");
        shown += clock.nsecsElapsed() / 1e6;
        clock.restart();
        dialog.View()->repaint();
        painted += clock.nsecsElapsed() / 1e6;
        if (dialog.View()->DisplayCopy().isNull())
            state.SkipWithError("the view was not painted");
    }
    state.counters["made_ms"] = benchmark::Counter(made, benchmark::Counter::kAvgIterations);
    state.counters["shown_ms"] = benchmark::Counter(shown, benchmark::Counter::kAvgIterations);
    state.counters["painted_ms"] = benchmark::Counter(painted, benchmark::Counter::kAvgIterations);
}

// The window shown once; each step a new subject (the same picture) and the view painted.
void BM_SetSubjectAndPaint(benchmark::State& state)
{
    Window window;
    const FramingSubject subject = Subject();
    for (auto _ : state) {
        window.dialog.SetSubject(subject);
        window.dialog.View()->repaint();
        if (window.dialog.View()->DisplayCopy().isNull())
            state.SkipWithError("the view was not painted");
    }
}

void BM_DragStep(benchmark::State& state)
{
    Window window;
    TFramingView* view = window.dialog.View();
    const QPointF from = view->FrameOnScreen().center();
    QMouseEvent press(QEvent::MouseButtonPress, from, view->mapToGlobal(from), Qt::LeftButton, Qt::LeftButton, {});
    QApplication::sendEvent(view, &press);
    int step = 0;
    for (auto _ : state) {
        const QPointF to = from + QPointF(step % 2 ? 3 : -3, step % 3 - 1);
        QMouseEvent move(QEvent::MouseMove, to, view->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(view, &move);
        view->repaint();
        ++step;
    }
}

void BM_WheelStep(benchmark::State& state)
{
    Window window;
    TFramingView* view = window.dialog.View();
    const QPointF at = view->FrameOnScreen().center();
    int step = 0;
    for (auto _ : state) {
        QWheelEvent wheel(at, view->mapToGlobal(at), QPoint(), QPoint(0, step % 2 ? 120 : -120), Qt::NoButton, {},
            Qt::NoScrollPhase, false);
        QApplication::sendEvent(view, &wheel);
        view->repaint();
        ++step;
    }
}

// The reductions the display copy could be made with, to the size the default window shows the picture at.
QSize ShownSize()
{
    static const QSize size = [] {
        Window window;
        return window.dialog.View()->PictureRect().size();
    }();
    return size;
}

void BM_ReduceSmooth(benchmark::State& state)
{
    const QSize size = ShownSize();
    for (auto _ : state) {
        QImage copy = CameraPicture().scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        benchmark::DoNotOptimize(copy.constBits());
    }
}

void BM_ReduceFastThenSmooth(benchmark::State& state)
{
    const QSize size = ShownSize();
    for (auto _ : state) {
        QImage copy = CameraPicture()
                          .scaled(size * 2, Qt::IgnoreAspectRatio, Qt::FastTransformation)
                          .scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        benchmark::DoNotOptimize(copy.constBits());
    }
}

void BM_ReduceForDisplay(benchmark::State& state)
{
    const QSize size = ShownSize();
    for (auto _ : state) {
        QImage copy = ReduceForDisplay(CameraPicture(), size);
        benchmark::DoNotOptimize(copy.constBits());
    }
}

void BM_ReduceResampleInto(benchmark::State& state)
{
    const QSize size = ShownSize();
    for (auto _ : state) {
        QImage copy(size, QImage::Format_ARGB32);
        ResampleInto(copy, copy.rect(), CameraPicture());
        benchmark::DoNotOptimize(copy.constBits());
    }
}

}  // namespace

BENCHMARK(BM_OpenWindow)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SetSubjectAndPaint)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DragStep)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WheelStep)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReduceSmooth)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReduceFastThenSmooth)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReduceForDisplay)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReduceResampleInto)->Unit(benchmark::kMillisecond);

// The window needs a Qt application; offscreen unless the caller chose a platform.
int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    CameraPicture();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
