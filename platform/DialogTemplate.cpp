// Zelvanto — reading dialog templates from JSON.
#include "platform/DialogTemplate.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Styles are written in hexadecimal in the data, as in resource scripts.
quint32 ParseStyle(const QJsonValue& value)
{
    if (value.isDouble())
        return static_cast<quint32>(value.toDouble());
    bool ok = false;
    const quint32 style = value.toString().toUInt(&ok, 0);
    return ok ? style : 0;
}

ControlTemplate ParseControl(const QJsonObject& o)
{
    ControlTemplate c;
    c.id = o.value("id").toInt(-1);
    c.windowClass = o.value("class").toString();
    c.text = o.value("text").toString();
    const QJsonArray r = o.value("rect").toArray();
    if (r.size() == 4) {
        c.x = r[0].toInt();
        c.y = r[1].toInt();
        c.cx = r[2].toInt();
        c.cy = r[3].toInt();
    }
    c.style = ParseStyle(o.value("style"));
    c.repeatCount = o.value("repeat").toInt(0);
    return c;
}

} // namespace

std::optional<ResourceSet> ParseResources(const QByteArray& json, QString* error)
{
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &parseError);
    if (!doc.isObject()) {
        if (error)
            *error = parseError.errorString();
        return std::nullopt;
    }
    const QJsonObject root = doc.object();
    ResourceSet set;

    const QJsonObject strings = root.value("strings").toObject();
    for (auto it = strings.begin(); it != strings.end(); ++it)
        set.strings[it.key().toInt()] = it.value().toString();

    const QJsonObject icons = root.value("icons").toObject();
    for (auto it = icons.begin(); it != icons.end(); ++it) {
        QStringList files;
        for (const QJsonValue& f : it.value().toArray())
            files << f.toString();
        set.icons[it.key().toInt()] = files;
    }

    const QJsonObject dialogs = root.value("dialogs").toObject();
    for (auto it = dialogs.begin(); it != dialogs.end(); ++it) {
        const QJsonObject o = it.value().toObject();
        DialogTemplate t;
        t.id = it.key().toInt();
        t.caption = o.value("caption").toString();
        t.style = ParseStyle(o.value("style"));
        t.exStyle = ParseStyle(o.value("exStyle"));
        const QJsonArray rect = o.value("rect").toArray();
        if (rect.size() != 4) {
            if (error)
                *error = QStringLiteral("dialog %1 has no rect").arg(t.id);
            return std::nullopt;
        }
        t.x = rect[0].toInt();
        t.y = rect[1].toInt();
        t.cx = rect[2].toInt();
        t.cy = rect[3].toInt();
        const QJsonObject font = o.value("font").toObject();
        t.fontFace = font.value("face").toString();
        t.fontPoints = font.value("points").toInt(9);
        t.fontWeight = font.value("weight").toInt(0);
        for (const QJsonValue& c : o.value("controls").toArray()) {
            t.controls.push_back(ParseControl(c.toObject()));
        }
        set.dialogs[t.id] = t;
    }
    return set;
}
