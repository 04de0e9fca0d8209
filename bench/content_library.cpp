// The content library with 5,000 files: the UI work from the engine's reply to the first painted
// list, and of one search keystroke, over 7 rounds: the median and the slowest round.
// The median of each at most 50 ms.
#include "pages/workspace/content_page.h"
#include "start/lz.h"
#include "ui/lz_row_list.h"
#include "ui/lz_search.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QList>

#include <algorithm>
#include <cstdio>

namespace {

// Builds the reply body for count files: when i is divisible by 3 the file is an image with a png
// name, otherwise a video with an mp4 name, and every fifth file also carries a title and two
// tags.
QByteArray library(int count)
{
    QJsonArray list;
    for (int i = 0; i < count; ++i)
        list.append(QJsonObject{{"name", QStringLiteral("春日穿搭_%1.%2").arg(i).arg(i % 3 ? "mp4" : "png")},
                                {"path", QStringLiteral("/engine/data/uploads/春日穿搭_%1.mp4").arg(i)},
                                {"kind", i % 3 ? "video" : "image"},
                                {"size", 1048576 + i * 7919},
                                {"mtime", "2026-12-15 08:30"},
                                {"title", i % 5 == 0 ? QStringLiteral("第%1期").arg(i) : QString()},
                                {"tags", i % 5 == 0 ? QJsonArray{"穿搭", "日常"} : QJsonArray{}},
                                {"note", ""}});
    // The body is built once in main and parsed again inside each timed round.
    return QJsonDocument(QJsonObject{{"list", list}, {"dir", "/engine/data/uploads"}, {"keep_days", 7}})
        .toJson(QJsonDocument::Compact);
}

double ms(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

// Takes the list by value so sorting leaves the caller's order alone; it needs a non-empty list,
// and with 7 rounds it returns index 3, the true middle.
double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double maximum(const QList<double> &v)
{
    return *std::max_element(v.begin(), v.end());
}

} // namespace

int main(int argc, char **argv)
{
    // Set before QApplication is built, since the platform plugin is chosen then; offscreen lets
    // the bench run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Lz::apply(app);
    const QByteArray body = library(5000);
    QList<double> first;
    QList<double> key;
    int shownRows = 0;
    int matches = 0;
    for (int round = 0; round < 7; ++round) {
        // A fresh page each round, so every first display starts from an empty page rather than a
        // filled one.
        ContentPage page;
        page.resize(1440, 900);
        page.show();
        // Lets the show and first layout finish before the clock starts, so they are not counted.
        QCoreApplication::processEvents();
        QElapsedTimer t;
        t.start();
        // The JSON parse of the body falls inside the timed span, since the span starts at the
        // engine's reply.
        page.applyLibrary(UploadLibrary::fromJson(QJsonDocument::fromJson(body).object()));
        page.repaint();
        QCoreApplication::processEvents(); // the layout requests the list made
        page.repaint();
        first.append(ms(t));
        shownRows = int(page.list()->visibleRows().size());

        t.restart();
        // Setting the text changes the search field as one keystroke would, and the repaints and
        // event pass after it are timed with it.
        page.search()->lineEdit()->setText(QStringLiteral("_12"));
        page.repaint();
        QCoreApplication::processEvents();
        page.repaint();
        key.append(ms(t));
        matches = int(page.shownIndexes().size());
    }
    std::printf("content library, 5000 files, %lld rounds: first display median %.2f ms, max %.2f ms (%d rows in "
                "view); one search keystroke median %.2f ms, max %.2f ms (%d matches); limit 50 ms each at the median\n",
                static_cast<long long>(first.size()), median(first), maximum(first), shownRows, median(key),
                maximum(key), matches);
    // Only the medians decide the result; the slowest rounds are printed but never fail the run.
    const bool pass = median(first) <= 50 && median(key) <= 50;
    std::printf("content library: %s\n", pass ? "PASS" : "FAIL");
    return pass ? 0 : 1;
}
