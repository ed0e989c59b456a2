#include "common/print_settings.h"

#include "common/messages.h"
#include "platform/ledger_grid/print_engine.h"
#include "platform/sql/db.h"
#include "platform/text/gbk_text.h"

#include <QFontMetrics>
#include <QPainter>
#include <cmath>

namespace qb::common {

namespace {

Db* g_printDb = nullptr;

int ToDevice(float twips) { return int(std::nearbyint(double(twips) * kDeviceUnitsPerTwip)); }

}  // namespace

Result<std::unique_ptr<Db>> OpenPrintConfigDb(const QString& path) {
    auto db = Db::open(path, Db::Options{Db::Mode::Create});
    if (!db)
        return db.error();
    if (!(*db)->tableExists("GLPrnFmt")) {
        if (auto r = (*db)->execScript(QStringLiteral(
                "CREATE TABLE GLPrnFmt (FFrmName TEXT(255) COLLATE NOCASE NOT NULL, FPrintSetting BLOB, "
                "CONSTRAINT PrimaryKey PRIMARY KEY (FFrmName))"));
            !r)
            return r.error();
    }
    return db;
}

Db* PrintConfigDb() { return g_printDb; }
void SetPrintConfigDb(Db* db) { g_printDb = db; }

void LoadFormPrintSettings(const QString& windowKey) {
    if (!g_printDb) {
        ShowInfo(QStringLiteral("加载打印设置出错!请重试。"));
        return;
    }
    auto value = g_printDb->scalar(QStringLiteral("SELECT FPrintSetting FROM GLPrnFmt WHERE FFrmName = ?"),
                                   {windowKey});
    if (!value) {
        ShowInfo(QStringLiteral("加载打印设置出错!请重试。"));
        return;
    }
    if (!value->isMissing())
        ApplyPrintSetting(value->toBlob());
}

void SaveFormPrintSettings(const QString& windowKey) {
    if (!g_printDb) {
        ShowInfo(QStringLiteral("打印设置出错!请重试。"));
        return;
    }
    auto stored = g_printDb->scalar(QStringLiteral("SELECT FPrintSetting FROM GLPrnFmt WHERE FFrmName = ?"),
                                    {windowKey});
    if (!stored) {
        ShowInfo(QStringLiteral("打印设置出错!请重试。"));
        return;
    }
    QByteArray setting = stored->isMissing() ? QByteArray() : stored->toBlob();
    if (EditPrintSetting(setting) != 1)
        return;
    auto r = g_printDb->exec(QStringLiteral("INSERT INTO GLPrnFmt (FFrmName, FPrintSetting) VALUES (?, ?) "
                                            "ON CONFLICT (FFrmName) DO UPDATE SET FPrintSetting = excluded.FPrintSetting"),
                             {windowKey, Value(setting)});
    if (!r)
        ShowInfo(QStringLiteral("打印设置出错!请重试。"));
}

int EditPrintSetting(QByteArray& setting) {
    if (!setting.isNull())
        ApplyPrintSetting(setting);
    const int result = ShowPrintSetupDialog();
    if (result == 1)
        setting = CurrentPrintSetting();
    else
        setting = QByteArray();
    return result;
}

bool ApplyPrintSetting(const QByteArray& setting) {
    SetCurrentPrintSetting(setting);
    return true;
}

int GetPrintSetting(QByteArray& setting) {
    setting = CurrentPrintSetting();
    return 0;
}

int ShowPrintSetupDialog(void*) { return RunPrinterSetupDialog(); }

void ShowPrinterSetup() { RunPrinterSetupDialog(); }

void MoveToTwips(PageDc& dc, float x, float y) {
    dc.x = ToDevice(x);
    dc.y = ToDevice(y);
}

void DrawLineToTwips(PageDc& dc, float x, float y) {
    const int tx = ToDevice(x), ty = ToDevice(y);
    if (dc.painter)
        dc.painter->drawLine(dc.x, dc.y, tx, ty);
    dc.x = tx;
    dc.y = ty;
}

void DrawTextTwips(PageDc& dc, float x, float y, const QString& text, int length) {
    if (!dc.painter)
        return;
    const QString shown = length < 0 ? text : LeftBytes(text, length);
    const QFontMetrics metrics(dc.painter->font());
    dc.painter->drawText(ToDevice(x), ToDevice(y) + metrics.ascent(), shown);
}

std::int32_t MeasureTextTwips(PageDc& dc, const QString& text, int length) {
    if (!dc.painter || !dc.painter->isActive())
        return 0;
    const QString shown = length < 0 ? text : LeftBytes(text, length);
    const QFontMetrics metrics(dc.painter->font(), dc.painter->device());
    const int w = int(metrics.horizontalAdvance(shown) / kDeviceUnitsPerTwip);
    const int h = int(metrics.height() / kDeviceUnitsPerTwip);
    return std::int32_t(w + h * 65536);
}

}  // namespace qb::common
