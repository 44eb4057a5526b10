#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "labs/lab_catalogue.h"
#include "labs/lab_text_parser.h"

namespace kinfolio::testing {
namespace {

using labs::ParsedLabResult;

labs::LabCatalogue catalogue() {
    auto read = labs::lab_catalogue();
    EXPECT_TRUE(read.has_value()) << read.error().display();
    return read.value_or(labs::LabCatalogue{});
}

struct Expected {
    std::string line;
    std::string test;
    std::string value;
    std::string unit;
    std::string range_text;
    std::string flag;
};

// Each line read alone gives exactly its expected row.
void expect_each_read(std::span<const Expected> cases, const labs::LabCatalogue& tests) {
    for (const Expected& expected : cases) {
        const std::vector<ParsedLabResult> read = labs::parse_lab_text(expected.line, tests);
        ASSERT_EQ(read.size(), 1u) << expected.line;
        EXPECT_EQ(read[0], (ParsedLabResult{expected.line, expected.test, expected.value, expected.unit,
                                            expected.range_text, expected.flag}))
            << expected.line << " read as " << read[0].test << " | " << read[0].value << " | " << read[0].unit
            << " | " << read[0].range_text << " | " << read[0].flag;
    }
}

// Lines in the forms Chinese reports print them, each read alone.
TEST(LabTextParserTest, ReadsTheLinesReportsPrint) {
    const Expected cases[] = {
        {"总胆固醇 TC 5.8 mmol/L 3.1-5.2 ↑", "tc", "5.8", "mmol/L", "3.1-5.2", "high"},
        {"谷丙转氨酶(ALT) 45 U/L 9-50", "alt", "45", "U/L", "9-50", ""},
        {"谷丙转氨酶（ALT）　６５　U/L　９－５０", "alt", "65", "U/L", "9-50", "high"},
        {"甘油三酯\tTG\t2.35\tmmol/L\t0-1.7\tH", "tg", "2.35", "mmol/L", "0-1.7", "high"},
        {"高密度脂蛋白胆固醇 HDL-C 0.86 ↓ mmol/L >1.04", "hdl_c", "0.86", "mmol/L", ">1.04", "low"},
        {"低密度脂蛋白胆固醇(LDL-C) 3.9 mmol/L <3.4", "ldl_c", "3.9", "mmol/L", "<3.4", "high"},
        {"1 WBC 白细胞计数 6.5 10^9/L 3.5-9.5", "wbc", "6.5", "10^9/L", "3.5-9.5", ""},
        {"02. 血红蛋白 HGB 108 g/L 115～150", "hgb", "108", "g/L", "115-150", "low"},
        {"血小板计数(PLT): 156 ×10^9/L (125-350)", "plt", "156", "×10^9/L", "125-350", ""},
        {"中性粒细胞百分比 NEUT% 78.3↑ % 40.0-75.0", "neut_pct", "78.3", "%", "40.0-75.0", "high"},
        {"尿蛋白 PRO 阴性 阴性", "u_pro", "阴性", "", "阴性", ""},
        {"尿潜血 BLD ++ 阴性", "u_bld", "++", "", "阴性", "high"},
        {"空腹血糖 GLU 7.2 mmol/L 3.9 - 6.1", "glu", "7.2", "mmol/L", "3.9-6.1", "high"},
        {"糖化血红蛋白 HbA1c 6.8 % 4.0-6.0", "hba1c", "6.8", "%", "4.0-6.0", "high"},
        {"促甲状腺激素 TSH 2.15 μIU/mL 0.27~4.2", "tsh", "2.15", "μIU/mL", "0.27-4.2", ""},
        {"肌酐 Cr 62 µmol/L 41-73", "crea", "62", "μmol/L", "41-73", ""},
        {"血钾 K 3.3 mmol/L 3.5-5.3 L", "k", "3.3", "mmol/L", "3.5-5.3", "low"},
        {"D-二聚体 D-D 0.32 mg/L FEU <0.5", "d_dimer", "0.32", "mg/L", "<0.5", ""},
        {"糖类抗原19-9 CA19-9 12.6 U/mL 0-37", "ca199", "12.6", "U/mL", "0-37", ""},
        {"脂蛋白(a) Lp(a) 420 mg/L 0-300 ↑", "lpa", "420", "mg/L", "0-300", "high"},
        // No range printed: the flag comes from the catalogue's default range.
        {"尿酸 UA 520 μmol/L", "ua", "520", "μmol/L", "", "high"},
        // ... in its unit: 100 mg/dL of glucose is 5.55 mmol/L, within 3.9-6.1; 130 mg/dL is 7.2.
        {"空腹血糖 GLU 100 mg/dL", "glu", "100", "mg/dL", "", ""},
        {"空腹血糖 GLU 130 mg/dl", "glu", "130", "mg/dl", "", "high"},
        {"尿酸 UA 520 umol/L", "ua", "520", "umol/L", "", "high"},
        // A unit the catalogue does not list for the test earns no flag.
        {"空腹血糖 GLU 900 g/L", "glu", "900", "g/L", "", ""},
        {"CEA 癌胚抗原 <0.5 ng/mL <5", "cea", "<0.5", "ng/mL", "<5", ""},
        // 乙肝五项, read as printed: a positive surface antibody (after the
        // vaccine) has no default range, so earns no flag of its own.
        {"乙肝表面抗原 HBsAg 阴性(-)", "hbsag", "阴性(-)", "", "", ""},
        {"乙肝表面抗体(HBsAb) 阳性(+)", "hbsab", "阳性(+)", "", "", ""},
        {"乙肝e抗原 HBeAg 阳性 阴性", "hbeag", "阳性", "", "阴性", "high"},
        {"抗-HBc 阳性", "hbcab", "阳性", "", "", "high"},
    };
    expect_each_read(cases, catalogue());
}

// A value copied stuck to its unit, as some reports' PDFs give it: the
// value and the unit read apart; a unit alone or a word stuck to a number
// is no value.
TEST(LabTextParserTest, ReadsAValueStuckToItsUnit) {
    const Expected cases[] = {
        {"总胆固醇 5.8mmol/L 3.1-5.2", "tc", "5.8", "mmol/L", "3.1-5.2", "high"},
        {"总胆固醇：５.８ｍｍｏｌ／Ｌ　（3.1-5.2）", "tc", "5.8", "mmol/L", "3.1-5.2", "high"},
        {"血红蛋白 HGB 98g/L 115-150", "hgb", "98", "g/L", "115-150", "low"},
        {"白细胞计数 WBC 6.2×10^9/L 3.5-9.5", "wbc", "6.2", "×10^9/L", "3.5-9.5", ""},
        {"谷丙转氨酶(ALT) <5U/L 9-50", "alt", "<5", "U/L", "9-50", "low"},
        {"肌酐 Cr 120μmol/L 57-97", "crea", "120", "μmol/L", "57-97", "high"},
        {"糖化血红蛋白 HbA1c 6.5% 4.0-6.0", "hba1c", "6.5", "%", "4.0-6.0", "high"},
    };
    const labs::LabCatalogue tests = catalogue();
    expect_each_read(cases, tests);
    for (const std::string line :
         {"姓名：张三 年龄：45岁", "总胆固醇 偏高 mmol/L", "检查号 12AB 总胆固醇", "白细胞计数 WBC 10^9/L"}) {
        const auto read = labs::parse_lab_text(line, tests);
        EXPECT_TRUE(read.empty()) << line << " read as " << (read.empty() ? "" : read[0].value);
    }
}

// Lines that hold numbers and names but no result give nothing.
TEST(LabTextParserTest, GivesNothingForLinesThatAreNotResults) {
    const std::string lines[] = {
        "姓名：张三　性别：男　年龄：45岁", "报告日期：2024-03-08 08:30", "第 1 页 共 2 页",
        "检验项目 结果 单位 参考范围",      "甘油三酯 TG 1.7-2.3 临界",   "备注：TC 偏高请结合临床",
        "标本号 20240308 门诊号 A1024",
    };
    const labs::LabCatalogue tests = catalogue();
    for (const std::string& line : lines) {
        const auto read = labs::parse_lab_text(line, tests);
        EXPECT_TRUE(read.empty()) << line << " read as " << (read.empty() ? "" : read[0].test);
    }
}

// A pasted block: every line read on its own, in order, with the line it
// came from; the heading and blank lines give nothing.
TEST(LabTextParserTest, ReadsABlockLineByLine) {
    const std::string block =
        "血脂四项\r\n"
        "项目 结果 单位 参考区间\r\n"
        "总胆固醇 TC 6.2 mmol/L 3.1-5.2\r\n"
        "\r\n"
        "甘油三酯 TG 1.2 mmol/L 0-1.7\r\n"
        "高密度脂蛋白胆固醇 HDL-C 1.3 mmol/L 1.04-1.55\r\n"
        "低密度脂蛋白胆固醇 LDL-C 4.1 mmol/L 0-3.4";
    const auto read = labs::parse_lab_text(block, catalogue());
    ASSERT_EQ(read.size(), 4u);
    const std::string tests[] = {"tc", "tg", "hdl_c", "ldl_c"};
    const std::string flags[] = {"high", "", "", "high"};
    for (std::size_t index = 0; index < read.size(); ++index) {
        EXPECT_EQ(read[index].test, tests[index]);
        EXPECT_EQ(read[index].flag, flags[index]) << read[index].line;
    }
    EXPECT_EQ(read[0].line, "总胆固醇 TC 6.2 mmol/L 3.1-5.2");
}

// A name the blood and the urine share is read by the block it stands in: a
// heading line naming a group, else the panel's title; outside any block it
// is the blood's, as before.
TEST(LabTextParserTest, ReadsASharedNameAsTheTestOfItsBlock) {
    struct Case {
        const char* what;
        const char* title;
        const char* text;
        std::vector<std::string> tests;
    };
    const Case cases[] = {
        {"no heading, no title", "", "白细胞 WBC 6.5 10^9/L 3.5-9.5", {"wbc"}},
        {"a 尿常规 heading", "", "尿常规\n白细胞 WBC 30 /μL 0-25\n红细胞 RBC 3 /μL 0-17", {"u_wbc", "u_rbc"}},
        {"the abbreviation alone under 尿常规", "", "尿常规\nWBC 30 /μL 0-25", {"u_wbc"}},
        {"白细胞(WBC) under 尿液分析", "", "尿液分析（仪器法）\n白细胞(WBC) 12 /μL", {"u_wbc"}},
        {"a panel titled 尿常规", "尿常规", "白细胞 WBC 30 /μL 0-25", {"u_wbc"}},
        {"a 血常规 heading in a panel titled 尿常规", "尿常规", "血常规\n白细胞 WBC 6.5 10^9/L", {"wbc"}},
        {"a panel titled 血常规", "血常规", "白细胞 WBC 6.5 10^9/L 3.5-9.5", {"wbc"}},
        {"blood, then urine, then blood again",
         "",
         "血常规\nWBC 6.5 10^9/L\n尿常规\nWBC 30 /μL\n血细胞分析\n白细胞 7.1 10^9/L",
         {"wbc", "u_wbc", "wbc"}},
        {"a test of another group inside a 尿常规 block", "", "尿常规\n总胆固醇 TC 5.8 mmol/L", {"tc"}},
        {"a urine test named in full under 血常规", "", "血常规\n尿白细胞 30 /μL", {"u_wbc"}},
    };
    const labs::LabCatalogue tests = catalogue();
    for (const Case& test_case : cases) {
        std::vector<std::string> read;
        for (const ParsedLabResult& result : labs::parse_lab_text(test_case.text, tests, test_case.title)) {
            read.push_back(result.test);
        }
        EXPECT_EQ(read, test_case.tests) << test_case.what;
    }
}

}  // namespace
}  // namespace kinfolio::testing
