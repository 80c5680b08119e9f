#!/usr/bin/env python3
"""Writes examples/示例题库（一题一行）.xlsx: the sample bank in the layout most question-bank
templates use, one question per row with its columns named in row 1, one worksheet per type.

Row 1 of each sheet: 题型 | 题干 | 选项A … 选项G | 答案 | 解析 | 章节. The true/false sheet leaves the
options empty and answers 对 or 错; the multiple-choice sheet writes its answers "A、B、D". The
questions are those of 示例题库.xlsx (make_sample.py), so both files make the same bank.

Run: python3 examples/make_onerow_sample.py [output.xlsx]
"""
import os
import sys

from make_sample import LETTERS, QUESTIONS, build_parts, check, write_package

JUDGE = "判断："

# The chapter of each question, in QUESTIONS order.
CHAPTERS = [
    "地理", "地理", "自然", "自然", "自然", "自然", "自然", "历史与文化", "自然", "生活常识",
    "历史与文化", "历史与文化", "地理", "生活常识", "生活常识", "生活常识", "数学", "数学", "数学", "数学",
    "地理", "地理", "自然", "历史与文化", "自然", "自然", "生活常识", "地理", "历史与文化", "历史与文化",
]

# Explanations of some questions; the others have none, as in most real banks.
EXPLANATIONS = {
    0: "新疆面积约166万平方千米，约占全国陆地面积的六分之一。",
    2: "地球自西向东自转，周期约为24小时，由此产生昼夜交替。",
    3: "光在真空中的速度约为3×10⁸米/秒，即每秒约三十万千米。",
    4: "标准大气压下水的沸点是100摄氏度；气压越低，沸点越低。",
    5: "太阳能、风能、水能可以不断再生；煤炭和石油是化石能源，用一点少一点。",
    9: "皮肤是人体面积最大的器官，成人约1.5至2平方米。",
    15: "先切断电源，防止触电和火势借电蔓延，再用干粉灭火器灭火。",
    16: "1、3、5、7、8、10、12月各有31天，共7个月。",
    17: "质数只能被1和它本身整除；9=3×3，15=3×5，21=3×7。",
    18: "任意三角形三个内角的和都等于180度。",
}

HEADER = ["题型", "题干"] + [f"选项{c}" for c in LETTERS] + ["答案", "解析", "章节"]


def rows_by_type():
    sheets = {"单选题": [HEADER], "多选题": [HEADER], "判断题": [HEADER]}
    for i, (stem, options, answer) in enumerate(QUESTIONS):
        check(stem, options, answer)
        explanation = EXPLANATIONS.get(i, "")
        if stem.startswith(JUDGE):
            assert options == ["正确", "错误"], stem
            row = ["判断", stem[len(JUDGE):]] + [""] * len(LETTERS) + ["对" if answer == "A" else "错"]
            sheet = "判断题"
        else:
            kind = "单选" if len(answer) == 1 else "多选"
            row = [kind, stem] + options + [""] * (len(LETTERS) - len(options)) + ["、".join(answer)]
            sheet = kind + "题"
        sheets[sheet].append(row + [explanation, CHAPTERS[i]])
    return list(sheets.items())


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "示例题库（一题一行）.xlsx")
    assert len(CHAPTERS) == len(QUESTIONS)
    sheets = rows_by_type()
    write_package(out, build_parts(sheets, widths=(8, 50) + (14,) * len(LETTERS) + (10, 40, 12)))
    print(f"{out}: {sum(len(rows) - 1 for _, rows in sheets)} questions on {len(sheets)} sheets")


if __name__ == "__main__":
    main()
