#!/usr/bin/env python3
"""Writes examples/示例题库.xlsx, the sample question bank a new user can import at once.

Layout: row 1 holds headings; from row 2 on each question takes two rows: the stem in A with
the answer letters in B, then all option lines in A. Only the standard library is used, and the
file is written byte for byte the same on every run (fixed zip dates), so it can be committed.

Run: python3 examples/make_sample.py [output.xlsx]
"""
import os
import sys
import zipfile
from xml.sax.saxutils import escape

LETTERS = "ABCDEFG"

# (stem, options, answer letters)
QUESTIONS = [
    ("我国面积最大的省级行政区是（　）。",
     ["新疆维吾尔自治区", "西藏自治区", "内蒙古自治区", "青海省"], "A"),
    ("下列城市中，被称为“春城”的是（　）。",
     ["昆明", "贵阳", "成都", "南宁"], "A"),
    ("地球自转一周大约需要（　）。",
     ["一小时", "一天", "一个月", "一年"], "B"),
    ("判断：光在真空中的传播速度约为每秒三十万千米。",
     ["正确", "错误"], "A"),
    ("判断：在标准大气压下，水的沸点是九十摄氏度。",
     ["正确", "错误"], "B"),
    ("下列能源中，属于可再生能源的有（　）。",
     ["太阳能", "风能", "煤炭", "水能", "石油"], "ABD"),
    ("下列动物中，属于哺乳动物的有（　）。",
     ["海豚", "蝙蝠", "企鹅", "鲸", "鳄鱼"], "ABD"),
    ("我国古代的“四大发明”是（　）。",
     ["造纸术", "印刷术", "火药", "指南针", "算盘", "地动仪"], "ABCD"),
    ("二十四节气中，北半球白昼最长的一天所在的节气是（　）。",
     ["春分", "夏至", "秋分", "冬至"], "B"),
    ("人体最大的器官是（　）。",
     ["心脏", "肝脏", "皮肤", "肺"], "C"),
    ("下列诗句中，出自李白的是（　）。",
     ["床前明月光，疑是地上霜", "春眠不觉晓，处处闻啼鸟", "白日依山尽，黄河入海流"], "A"),
    ("“三人行，必有我师焉”出自（　）。",
     ["《论语》", "《孟子》", "《庄子》", "《荀子》"], "A"),
    ("下列名山中，属于我国“五岳”的有（　）。",
     ["泰山", "华山", "黄山", "衡山", "恒山", "嵩山", "庐山"], "ABDEF"),
    ("计算机中，关机后仍能长期保存文件的部件是（　）。",
     ["内存", "硬盘", "显卡"], "B"),
    ("发现火灾时，下列做法正确的有（　）。",
     ["拨打火警电话119", "乘坐电梯逃生", "用湿毛巾捂住口鼻", "沿安全出口指示方向撤离"], "ACD"),
    ("家用电器起火时，首先应当（　）。",
     ["用水浇灭", "切断电源", "打开门窗通风", "继续观察"], "B"),
    ("一年十二个月中，有31天的月份共有（　）个。",
     ["5", "6", "7", "8"], "C"),
    ("下列各数中，是质数的有（　）。",
     ["2", "9", "11", "15", "17", "21"], "ACE"),
    ("三角形三个内角的和是（　）。",
     ["90度", "180度", "270度", "360度"], "B"),
    ("下列单位中，属于长度单位的有（　）。",
     ["米", "千克", "厘米", "秒", "千米"], "ACE"),
    ("黄河最终注入（　）。",
     ["渤海", "黄海", "东海", "南海"], "A"),
    ("我国陆地面积约为（　）万平方千米。",
     ["760", "860", "960", "1060"], "C"),
    ("判断：月球本身能够发光。",
     ["正确", "错误"], "B"),
    ("下列节日中，属于我国传统节日的有（　）。",
     ["春节", "端午节", "中秋节", "重阳节", "愚人节"], "ABCD"),
    ("绿色植物进行光合作用时吸收的气体是（　）。",
     ["氧气", "二氧化碳", "氮气", "氢气"], "B"),
    ("雨后天晴时，彩虹通常出现在（　）。",
     ["与太阳同一侧的天空", "与太阳相对一侧的天空", "正午时的头顶"], "B"),
    ("下列习惯中，有利于保护视力的有（　）。",
     ["读写时眼睛与书本保持约一尺距离", "在强烈阳光下看书", "用眼一段时间后远眺放松",
      "躺在床上长时间看手机", "坚持做眼保健操"], "ACE"),
    ("世界上最长的河流是（　）。",
     ["长江", "尼罗河", "亚马孙河", "密西西比河"], "B"),
    ("下列乐器中，属于我国传统民族乐器的有（　）。",
     ["二胡", "琵琶", "小提琴", "古筝", "钢琴", "笛子", "竖琴"], "ABDF"),
    ("我国第一颗人造地球卫星的名称是（　）。",
     ["东方红一号", "神舟一号", "嫦娥一号", "天宫一号"], "A"),
]


def options_text(options):
    return "\n".join(f"{LETTERS[i]}．{text}" for i, text in enumerate(options))


def check(stem, options, answer):
    """Keeps every question importable and shown with the right option boxes."""
    text = options_text(options)
    n = len(options)
    assert 2 <= n <= 7, stem
    # The exam window shows an option box for each letter found in the options text (any
    # case), so only the letters of real options may appear there.
    found = {c for c in text.upper() if "A" <= c <= "Z"}
    assert found == set(LETTERS[:n]), (stem, sorted(found))
    assert answer and list(answer) == sorted(set(answer)), stem
    assert set(answer) <= set(LETTERS[:n]), stem
    # Field lengths of a bank, in GBK bytes.
    assert len(stem.encode("gb18030")) <= 512, stem
    assert len(text.encode("gb18030")) <= 300, stem
    assert len(answer) <= 6, stem


def sheet_rows():
    rows = [("题目", "答案")]
    for stem, options, answer in QUESTIONS:
        check(stem, options, answer)
        rows.append((stem, answer))
        rows.append((options_text(options), ""))
    return rows


def column_name(c):
    return "ABCDEFGHIJKLMNOPQRSTUVWXYZ"[c]


def build_parts(sheets, widths):
    """The parts of a workbook of these sheets: (name, rows), row 1 the bold headings.

    widths: the column widths, the same on every sheet."""
    strings, index = [], {}

    def shared(text):
        if text not in index:
            index[text] = len(strings)
            strings.append(text)
        return index[text]

    ns = 'xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"'
    rel_ns = 'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"'
    head = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
    cols = "".join(f'<col min="{i}" max="{i}" width="{w}" customWidth="1"/>' for i, w in enumerate(widths, start=1))
    sheet_parts = []
    for name, rows in sheets:
        xml_rows = []
        for r, row in enumerate(rows, start=1):
            cells = []
            for c, text in enumerate(row):
                if not text:
                    continue
                # Style 1: bold headings; style 2: wrapped lines.
                style = 1 if r == 1 else (2 if "\n" in text else 0)
                cells.append(f'<c r="{column_name(c)}{r}" t="s" s="{style}"><v>{shared(text)}</v></c>')
            xml_rows.append(f'<row r="{r}">{"".join(cells)}</row>')
        sheet_parts.append(head + f'<worksheet {ns} {rel_ns}>'
                           f'<dimension ref="A1:{column_name(len(widths) - 1)}{len(rows)}"/>'
                           '<sheetViews><sheetView workbookViewId="0"><pane ySplit="1" topLeftCell="A2" state="frozen"/></sheetView></sheetViews>'
                           '<sheetFormatPr defaultRowHeight="15"/>'
                           f'<cols>{cols}</cols>'
                           f'<sheetData>{"".join(xml_rows)}</sheetData></worksheet>')
    sst_items = "".join(f'<si><t xml:space="preserve">{escape(s)}</t></si>' for s in strings)
    used = sum(1 for _, rows in sheets for row in rows for c in row if c)
    sst = head + f'<sst {ns} count="{used}" uniqueCount="{len(strings)}">{sst_items}</sst>'
    styles = (head + f'<styleSheet {ns}>'
              '<fonts count="2"><font><sz val="11"/><name val="宋体"/></font><font><b/><sz val="11"/><name val="宋体"/></font></fonts>'
              '<fills count="2"><fill><patternFill patternType="none"/></fill><fill><patternFill patternType="gray125"/></fill></fills>'
              '<borders count="1"><border><left/><right/><top/><bottom/><diagonal/></border></borders>'
              '<cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs>'
              '<cellXfs count="3">'
              '<xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/>'
              '<xf numFmtId="0" fontId="1" fillId="0" borderId="0" xfId="0" applyFont="1"/>'
              '<xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0" applyAlignment="1"><alignment wrapText="1" vertical="top"/></xf>'
              '</cellXfs>'
              '<cellStyles count="1"><cellStyle name="Normal" xfId="0" builtinId="0"/></cellStyles>'
              '</styleSheet>')
    sheet_list = "".join(f'<sheet name="{escape(name)}" sheetId="{i}" r:id="rId{i}"/>'
                         for i, (name, _) in enumerate(sheets, start=1))
    workbook = (head + f'<workbook {ns} {rel_ns}>'
                '<bookViews><workbookView/></bookViews>'
                f'<sheets>{sheet_list}</sheets></workbook>')
    pkg_rel = 'http://schemas.openxmlformats.org/officeDocument/2006/relationships'
    n = len(sheets)
    sheet_rels = "".join(f'<Relationship Id="rId{i}" Type="{pkg_rel}/worksheet" Target="worksheets/sheet{i}.xml"/>'
                         for i in range(1, n + 1))
    workbook_rels = (head + '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
                     f'{sheet_rels}'
                     f'<Relationship Id="rId{n + 1}" Type="{pkg_rel}/styles" Target="styles.xml"/>'
                     f'<Relationship Id="rId{n + 2}" Type="{pkg_rel}/sharedStrings" Target="sharedStrings.xml"/>'
                     '</Relationships>')
    root_rels = (head + '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
                 f'<Relationship Id="rId1" Type="{pkg_rel}/officeDocument" Target="xl/workbook.xml"/>'
                 '</Relationships>')
    ml = 'application/vnd.openxmlformats-officedocument.spreadsheetml'
    sheet_types = "".join(f'<Override PartName="/xl/worksheets/sheet{i}.xml" ContentType="{ml}.worksheet+xml"/>'
                          for i in range(1, n + 1))
    content_types = (head + '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
                     '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
                     '<Default Extension="xml" ContentType="application/xml"/>'
                     f'<Override PartName="/xl/workbook.xml" ContentType="{ml}.sheet.main+xml"/>'
                     f'{sheet_types}'
                     f'<Override PartName="/xl/styles.xml" ContentType="{ml}.styles+xml"/>'
                     f'<Override PartName="/xl/sharedStrings.xml" ContentType="{ml}.sharedStrings+xml"/>'
                     '</Types>')
    return [
        ("[Content_Types].xml", content_types),
        ("_rels/.rels", root_rels),
        ("xl/workbook.xml", workbook),
        ("xl/_rels/workbook.xml.rels", workbook_rels),
        ("xl/styles.xml", styles),
        ("xl/sharedStrings.xml", sst),
    ] + [(f"xl/worksheets/sheet{i}.xml", part) for i, part in enumerate(sheet_parts, start=1)]


def write_package(out, parts):
    """Writes the parts as a zip with fixed dates, so every run gives the same bytes."""
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as z:
        for name, text in parts:
            info = zipfile.ZipInfo(name, date_time=(1980, 1, 1, 0, 0, 0))
            info.compress_type = zipfile.ZIP_DEFLATED
            info.external_attr = 0o644 << 16
            z.writestr(info, text.encode("utf-8"))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "示例题库.xlsx")
    write_package(out, build_parts([("题库", sheet_rows())], widths=(80, 10)))
    print(f"{out}: {len(QUESTIONS)} questions")


if __name__ == "__main__":
    main()
