/*
 * Builds the JSON body of one publish request, either the short card form or the full form, and
 * sends it through the engine client. Targets come from keys of the form "platform|account". card
 * builds a short batch from a file, a typed title and target keys, and send turns any batch into a
 * body and posts it.
 */
#include "core/publish/publish_batch.h"

PublishTarget PublishTarget::fromKey(const QString &key)
{
    // The last bar splits the key, so "a|b|c" gives platform "a|b" and account "c", and "douyin"
    // with no bar gives platform "douyin" with an empty account; category is always empty here.
    const qsizetype bar = key.lastIndexOf(u'|');
    if (bar < 0)
        return {key, QString(), QString()};
    return {key.left(bar), key.mid(bar + 1), QString()};
}

namespace {

OrderedJson textArray(const QStringList &items)
{
    QList<OrderedJson> out;
    for (const QString &s : items)
        out.append(s);
    return OrderedJson::array(out);
}

} // namespace

OrderedJson PublishBatch::body() const
{
    // Any form other than full is written as the short body, which leaves out category for each
    // target and the images, cover, collection, originality, short title and draft fields.
    const bool full = form == Form::full;
    QList<OrderedJson> targetItems;
    for (const PublishTarget &t : targets) {
        if (full)
            targetItems.append(OrderedJson::object({{QStringLiteral("platform"), t.platform},
                                                    {QStringLiteral("account"), t.account},
                                                    {QStringLiteral("category"), t.category}}));
        else
            targetItems.append(OrderedJson::object({{QStringLiteral("platform"), t.platform},
                                                    {QStringLiteral("account"), t.account}}));
    }
    const QString kind = isNote ? QStringLiteral("note") : QStringLiteral("video");
    if (!full)
        return OrderedJson::object({
            {QStringLiteral("file"), file},
            {QStringLiteral("title"), title},
            {QStringLiteral("description"), description},
            {QStringLiteral("tags"), textArray(tags)},
            {QStringLiteral("kind"), kind},
            {QStringLiteral("schedule"), schedule},
            {QStringLiteral("targets"), OrderedJson::array(targetItems)},
        });
    return OrderedJson::object({
        {QStringLiteral("file"), file},
        {QStringLiteral("images"), textArray(images)},
        {QStringLiteral("title"), title},
        {QStringLiteral("description"), description},
        {QStringLiteral("tags"), textArray(tags)},
        {QStringLiteral("kind"), kind},
        {QStringLiteral("schedule"), schedule},
        {QStringLiteral("cover"), cover},
        {QStringLiteral("collection"), collection},
        {QStringLiteral("category"), ""},
        {QStringLiteral("originality"), originality},
        {QStringLiteral("short_title"), shortTitle},
        {QStringLiteral("draft"), draft},
        {QStringLiteral("targets"), OrderedJson::array(targetItems)},
    });
}

QCoro::Task<PublishReceipt> PublishBatch::send(Api api) const
{
    // The body is built before the first await, so this batch's fields are read while the caller
    // still holds it.
    const OrderedJson b = body();
    co_return co_await EngineApi(api).publish(b);
}

PublishBatch PublishBatch::card(const QString &file, const QString &typedTitle, const QStringList &targetKeys)
{
    PublishBatch b;
    b.form = Form::card;
    b.file = file;
    // A title made only of spaces counts as empty, so a batch always gets a title: for "  " and
    // file "/v/clip.mp4" it becomes whatever Api::fileNameOf gives for that path.
    b.title = typedTitle.trimmed();
    if (b.title.isEmpty())
        b.title = Api::fileNameOf(file);
    for (const QString &key : targetKeys)
        b.targets.append(PublishTarget::fromKey(key));
    return b;
}
