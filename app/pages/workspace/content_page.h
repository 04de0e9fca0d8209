#pragma once

#include "core/reply_gate.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class LzBanner;
class LzBodyState;
class LzBtn;
class LzCard;
class LzChip;
class LzRowList;
class LzSearch;
class LzText;
class QProgressBar;
class QVBoxLayout;

// One file of the engine's upload folder. Every key is optional; a present value of another type
// makes the whole list fail (RecordError).
struct UploadItem
{
    QString name;
    QString path; // engine side: the key of annotations, deletion and the hand-over
    QString mtime;
    QString kind = QStringLiteral("file");
    QString title;
    QString note;
    QStringList tags;
    qint64 size = 0;

    QString display() const { return title.isEmpty() ? name : title; }
    QString sizeText() const { return sizeText(size); }
    // "<n> B", one decimal KB or MB, two decimals GB.
    static QString sizeText(qint64 bytes);
    // As sizeText without the byte case, KB without decimals.
    static QString totalText(qint64 bytes);
    static UploadItem fromJson(const QJsonObject &o);
    bool operator==(const UploadItem &) const = default;
};

// GET "/api/uploads": the files, the upload folder and how long the engine keeps files.
struct UploadLibrary
{
    QList<UploadItem> items;
    QString dir;
    qint64 keepDays = 7;

    static UploadLibrary fromJson(const QJsonValue &reply);
};

// The content library: the media files the engine keeps, with filters, search, import,
// annotation, deletion and the hand-over to the publish editor.
class ContentPage : public QWidget
{
    Q_OBJECT
public:
    explicit ContentPage(QWidget *parent = nullptr);

    const QList<UploadItem> &items() const { return m_items; }
    const QList<int> &shownIndexes() const { return m_shown; }
    QList<UploadItem> shown() const;
    QString filter() const { return m_filter; }
    QString query() const { return m_query; }
    bool loading() const { return m_loading; }
    bool uploading() const { return m_uploading; }
    double uploadProgress() const { return m_uploadProgress; }
    std::optional<QString> error() const { return m_error; }
    QString dir() const { return m_dir; }
    qint64 keepDays() const { return m_keepDays; }
    QString totalSize() const;
    QString footerText() const;

    LzBodyState *body() const { return m_body; }
    LzBodyState *listBody() const { return m_listBody; }
    LzRowList *list() const { return m_list; }
    LzSearch *search() const { return m_search; }
    LzBtn *importButton() const { return m_import; }
    QList<LzChip *> chips() const { return m_chips; }
    QWidget *progressCard() const;
    QString progressText() const;

    // Lets tests answer the open-file dialog; null restores the real dialog.
    static void setFilePickerForTest(std::function<QStringList()> picker);
    // The open-file dialog's one filter entry.
    static QString fileFilter();

    QCoro::Task<> load();
    // Takes a list the engine answered: items, folder and keep time, then the rows in view.
    void applyLibrary(UploadLibrary library);
    // Imports the files one at a time.
    QCoro::Task<> uploadFiles(QStringList paths);
    QCoro::Task<> edit(UploadItem item);
    QCoro::Task<> remove(UploadItem item);
    void pickAndUpload();
    void handOver(const UploadItem &item);
    void setFilter(const QString &filter);
    void setQuery(const QString &query);
    void revealDir();

protected:
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    void onGw();
    void rebuild();
    void applyShown();
    void bindRow(QWidget *row, int index);
    // The table's columns at the list's width.
    void fitColumns();
    void refreshList();
    void refreshFooter();
    void refreshProgress();

    QList<UploadItem> m_items;
    QStringList m_lowerNames; // m_items' names lower-cased, for the search
    bool m_loading = false;
    bool m_uploading = false;
    double m_uploadProgress = 0;
    std::optional<QString> m_error;
    QString m_filter = QStringLiteral("all");
    QString m_query;
    QString m_dir;
    qint64 m_keepDays = 7;
    QList<int> m_shown; // indexes into m_items
    bool m_started = false;

    LzBtn *m_refresh;
    LzBtn *m_import;
    LzBodyState *m_body;
    LzCard *m_progressCard;
    LzText *m_progressPercent;
    QProgressBar *m_progressBar;
    QList<LzChip *> m_chips;
    LzSearch *m_search;
    LzBodyState *m_listBody;
    LzRowList *m_list;
    QList<LzText *> m_headCells;
    QList<int> m_columns;
    int m_typeLeast = 0;
    int m_timeLeast = 0;
    int m_actionsLeast = 0;
    QVBoxLayout *m_footerSlot;
    LzBanner *m_footer = nullptr;
    QString m_footerKey;
    QString m_listKey;
    ReplyGate m_loads{ReplyGate::Mode::newest};
};
