// Merging many blocks at once gives what merging them one after the other
// gives: each block undoes the merges it overlaps, a single cell merges
// nothing, corners come in either order and the sheet's edges cut a block.

#include "platform/spreadsheet/sheet.h"

#include <gtest/gtest.h>
#include <random>

namespace qb::spreadsheet {
namespace {

std::vector<MergeRange> OneByOne(Sheet& sheet, const std::vector<MergeRange>& blocks) {
    for (const MergeRange& b : blocks)
        sheet.mergeCells(b.row1, b.col1, b.row2, b.col2);
    return sheet.merges();
}

TEST(SheetMerges, ManyAtOnceAsOneAfterTheOther) {
    struct Case {
        const char* name;
        int rows, cols;
        std::vector<MergeRange> before;  // merged first, one by one
        std::vector<MergeRange> blocks;
        std::vector<MergeRange> merged;
    };
    const Case cases[] = {
        {"disjoint_in_order", 10, 10, {}, {{1, 1, 1, 3}, {2, 1, 3, 2}, {5, 5, 6, 6}},
         {{1, 1, 1, 3}, {2, 1, 3, 2}, {5, 5, 6, 6}}},
        {"a_later_block_undoes_what_it_overlaps", 10, 10, {}, {{1, 1, 2, 2}, {3, 3, 4, 4}, {2, 2, 3, 3}},
         {{2, 2, 3, 3}}},
        {"a_single_cell_undoes_and_merges_nothing", 10, 10, {}, {{1, 1, 2, 2}, {2, 2, 2, 2}}, {}},
        {"corners_either_way_and_cut_at_the_edges", 5, 4, {}, {{3, 3, 1, 1}, {0, 4, 9, 9}}, {{1, 1, 3, 3}, {1, 4, 5, 4}}},
        {"outside_the_sheet", 5, 4, {}, {{6, 1, 8, 2}}, {}},
        {"merges_standing_before", 40, 40, {{1, 1, 1, 40}, {30, 30, 35, 35}}, {{1, 20, 2, 21}, {36, 36, 37, 37}},
         {{30, 30, 35, 35}, {1, 20, 2, 21}, {36, 36, 37, 37}}},
        // A block over the whole sheet undoes everything, large and small.
        {"the_whole_sheet", 2000, 700, {{1, 1, 1, 700}, {5, 5, 1999, 600}},
         {{10, 10, 11, 11}, {1, 1, 2000, 700}, {3, 3, 3, 4}},
         {{3, 3, 3, 4}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sheet sheet;
        sheet.setRowCount(c.rows);
        sheet.setColCount(c.cols);
        OneByOne(sheet, c.before);
        sheet.mergeCells(c.blocks);
        EXPECT_EQ(sheet.merges(), c.merged);
    }
}

// Blocks of every size over a sheet, overlapping often: small ones among the
// grid's squares, tall and wide ones over many of them, single cells and
// blocks reaching past the edges.
TEST(SheetMerges, RandomBlocksAtOnceAsOneAfterTheOther) {
    std::mt19937 random(20240131);
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        const int rows = 50 + int(random() % 3000), cols = 5 + int(random() % 700);
        std::vector<MergeRange> blocks;
        for (int i = 0; i < 400; ++i) {
            const int kind = int(random() % 10);
            const int height = kind < 7 ? 1 + int(random() % 3) : 1 + int(random() % rows);
            const int width = kind < 5 ? 1 + int(random() % 3) : 1 + int(random() % cols);
            const int row = int(random() % (rows + 2)) - 1, col = int(random() % (cols + 2)) - 1;
            blocks.push_back(random() % 2 ? MergeRange{row, col, row + height - 1, col + width - 1}
                                          : MergeRange{row + height - 1, col + width - 1, row, col});
        }
        Sheet one, many;
        for (Sheet* s : {&one, &many}) {
            s->setRowCount(rows);
            s->setColCount(cols);
        }
        OneByOne(one, blocks);
        many.mergeCells(blocks);
        EXPECT_EQ(many.merges(), one.merges());
        EXPECT_TRUE(many.modified());
    }
}

}  // namespace
}  // namespace qb::spreadsheet
