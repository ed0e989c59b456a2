#pragma once
// 固定资产卡片打印: prints one card per selected asset as it stood at the
// start or the end of the period of the asset list it is opened from,
// optionally followed by its accessories.  The report window opens it
// modally with the options it keeps (the chooser may have been reset by
// another launch since); its period and state are read at every print,
// preview and look-up.  Two roads: the cards drawn by the program (a page
// source of the print host), or, with 套打卡片 ticked, the same selection on
// the pre-printed form of document type "026".

#include "assets/cards/card_print.h"
#include "assets/reports/fa_report_options.h"
#include "platform/note_print/note_printer.h"
#include "platform/qt_fwd.h"

#include <QDialog>
#include <memory>
#include <optional>
#include <vector>

namespace qb {
class Db;
}

namespace qb::assets {


// The pre-printed card's document type.
inline constexpr char kCardNoteTypeCode[] = "026";

class dlgPrintFACard : public QDialog {
    Q_OBJECT
public:
    // `options`: those of the asset list it is opened from (its period,
    // start or end, and the assets it lists).
    dlgPrintFACard(Db& db, const FAReportOptions& options, QWidget* parent = nullptr);
    ~dlgPrintFACard() override;

    // The selection the controls and the report's options ask for now.
    CardSelection selection() const;
    // The cards the selection takes; none shown as such (and nothing).
    std::optional<std::vector<SelectedCard>> selectedCards();
    CardPrintSettings printSettings() const;

    // Plain road: the selection and the pages; false after the message
    // when nothing is selected.
    bool PrepareCardPages();
    CardPrintJob* job() const { return m_job.get(); }

    // Pre-printed road: the selection and its records; then, when the form
    // engine starts, the layout with its offsets and counts.
    bool PrepareNoteCards();
    bool SetNoteParam1();
    const std::vector<NoteCardRecord>& noteRecords() const { return m_records; }
    note::NotePrinter& notePrinter() { return m_note; }

    // The buttons' commands: print (after the printer dialog), preview.
    void printCards(bool preview);
    void printSetup();

    QLineEdit* txtFAIDFrom = nullptr;
    QLineEdit* txtFAIDTo = nullptr;
    QPushButton* btnLookAssetFrom = nullptr;
    QPushButton* btnLookAssetTo = nullptr;
    QComboBox* lstFAGroup = nullptr;
    QComboBox* lstDept = nullptr;
    QComboBox* lstStatus = nullptr;
    QComboBox* lstPost = nullptr;
    QCheckBox* chkPrintExt = nullptr;
    QCheckBox* chkUseNotePrint = nullptr;
    QPushButton* btnPrint = nullptr;
    QPushButton* btnPrintPreview = nullptr;
    QPushButton* btnPrintSetup = nullptr;
    QPushButton* btnCancel = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void lookAsset(QLineEdit* box, QPushButton* button);
    int chooserPeriod() const;

    Db& m_db;
    FAReportOptions m_options;
    std::unique_ptr<CardPrintJob> m_job;
    note::NotePrinter m_note;
    std::vector<SelectedCard> m_noteCards;
    std::vector<NoteCardRecord> m_records;
};

// The report window's command: the dialog, modally.
void ShowCardPrinting(Db& db, const FAReportOptions& options, QWidget* parent);

}  // namespace qb::assets
