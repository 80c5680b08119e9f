#!/usr/bin/python3
"""Writes the seed inputs of the workbook reader's fuzz targets into seeds/ beside this script.

Run: /usr/bin/python3 fuzz/make_seeds.py   (the .xls seed from a real writer needs python3-xlwt)

seeds/xlsx: packages given part by part (the fuzz target's plain format, so that mutations reach
            the XML directly) and two small zip archives, one stored, one deflated; and a package,
            also as a deflated archive, whose cells all point at one long shared string.
seeds/xls:  bare BIFF8, BIFF5, BIFF4 and BIFF2 streams with records of every kind the reader
            knows, a compound file written by xlwt, and a BIFF8 stream whose cells all point at
            one long SST string.
seeds/onerow: .csv texts in the one-row layout (a header row naming the columns, then one
            question per row): UTF-8 with and without a byte order mark, GB18030, a tab-separated
            one, quoted fields with separators and line breaks, options in one cell and in the stem,
            true/false answers, a title row above the header.
"""
import io
import os
import struct
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
REL = 'http://schemas.openxmlformats.org/officeDocument/2006/relationships/'
MAIN = 'http://schemas.openxmlformats.org/spreadsheetml/2006/main'


def package_parts():
    rels = lambda body: ('<?xml version="1.0" encoding="UTF-8"?>'
                         '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
                         + body + '</Relationships>')
    rel = lambda rid, kind, target: '<Relationship Id="%s" Type="%s%s" Target="%s"/>' % (rid, REL, kind, target)
    return {
        '[Content_Types].xml': '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"/>',
        '_rels/.rels': rels(rel('rId1', 'officeDocument', 'xl/workbook.xml')),
        'xl/workbook.xml': (
            '<?xml version="1.0" encoding="UTF-8"?><workbook xmlns="%s" xmlns:r="%sx">'
            '<workbookPr date1904="0"/><sheets><sheet name="图" sheetId="3" r:id="rId3"/>'
            '<sheet name="题库" sheetId="1" state="hidden" r:id="rId1"/><sheet name="B" sheetId="2" r:id="rId2"/>'
            '</sheets></workbook>' % (MAIN, REL)),
        'xl/_rels/workbook.xml.rels': rels(
            rel('rId1', 'worksheet', 'worksheets/sheet1.xml') + rel('rId2', 'worksheet', '/xl/worksheets/sheet2.xml')
            + rel('rId3', 'chartsheet', 'chartsheets/sheet1.xml') + rel('rId4', 'sharedStrings', 'sharedStrings.xml')
            + rel('rId5', 'styles', 'styles.xml')),
        'xl/styles.xml': (
            '<styleSheet xmlns="%s"><numFmts count="2"><numFmt numFmtId="164" formatCode="yyyy&quot;年&quot;m&quot;月&quot;d&quot;日&quot;"/>'
            '<numFmt numFmtId="165" formatCode="[h]:mm:ss"/></numFmts><cellXfs count="5"><xf numFmtId="0"/>'
            '<xf numFmtId="14"/><xf numFmtId="164"/><xf numFmtId="165"/><xf numFmtId="22"/></cellXfs></styleSheet>' % MAIN),
        'xl/sharedStrings.xml': (
            '<sst xmlns="%s" count="4" uniqueCount="4"><si><t>题目</t></si><si><t xml:space="preserve">  空格  </t></si>'
            '<si><t>前</t><r><rPr><b/></rPr><t>富</t></r><rPh sb="0" eb="1"><t>ふり</t></rPh></si>'
            '<si><t>a_x000D_b_x4E2D_&amp;&#x4E2D;<![CDATA[<c>]]></t></si></sst>' % MAIN),
        'xl/worksheets/sheet1.xml': (
            '<worksheet xmlns="%s"><dimension ref="A1:C9"/><sheetData>'
            '<row r="1"><c r="A1" t="s"><v>0</v></c></row>'
            '<row r="2"><c r="A2" t="s"><v>1</v></c><c r="B2" t="s"><v>2</v></c></row>'
            '<row r="3"><c r="A3" t="inlineStr"><is><t>行</t><r><t>内</t></r></is></c><c r="B3"><v>12</v></c></row>'
            '<row r="4"><c r="A4" s="1"><v>44198</v></c><c r="B4" s="4"><v>44198.5</v></c></row>'
            '<row r="5"><c r="A5" s="2"><v>44198</v></c><c r="B5" s="3"><v>10.632</v></c></row>'
            '<row><c t="b"><v>1</v></c><c t="e"><v>#N/A</v></c><c><v>3</v></c></row>'
            '<row r="7"><c r="a7" t="str"><f>A1</f><v>x_x0041_</v></c><c r="$B$7" t="d"><v>2021-01-01T10:10:10</v></c></row>'
            '<row r="8"><c r="A8" t="s"><v>3</v></c><c r="B8"><v>2.5E-3</v></c></row>'
            '</sheetData></worksheet>' % MAIN),
        'xl/worksheets/sheet2.xml': '<worksheet xmlns="%s"><sheetData/></worksheet>' % MAIN,
        'xl/chartsheets/sheet1.xml': '<chartsheet/>',
    }


def strict_parts():
    strict = 'http://purl.oclc.org/ooxml/officeDocument/relationships/'
    return {
        '_rels/.rels': '<Relationships><Relationship Id="R" Type="%sofficeDocument" Target="/Book/Main.xml"/></Relationships>' % strict,
        'BOOK/main.XML': ('<s:workbook xmlns:s="http://purl.oclc.org/ooxml/spreadsheetml/main" xmlns:q="%s">'
                          '<s:workbookPr date1904="true"/><s:sheets><s:sheet q:id="R7"/></s:sheets></s:workbook>' % strict),
        'book\\_rels\\main.xml.rels': ('<Relationships><Relationship Id="R7" Type="%sworksheet" Target="Sheets/One.xml"/>'
                                      '<Relationship Id="R8" Type="%ssharedStrings" Target="../book/./S.xml"/></Relationships>'
                                      % (strict, strict)),
        'Book\\Sheets\\ONE.xml': ('<s:worksheet xmlns:s="x"><s:sheetData><s:row r="2"><s:c r="A2" t="s"><s:v>0</s:v></s:c>'
                                  '<s:c r="B2"><s:v>42736</s:v></s:c></s:row></s:sheetData></s:worksheet>'),
        'book/s.xml': '<x:sst xmlns:x="y"><x:si><x:t>严格</x:t></x:si></x:sst>',
    }


def repeated_parts(rows, numbered):
    """A package whose rows 2.. hold in A and B the one long shared string."""
    parts = package_parts()
    cells = ''.join(('<row r="%d"><c r="A%d" t="s"><v>0</v></c><c r="B%d" t="s"><v>0</v></c></row>' % (r, r, r))
                    if numbered else '<row><c t="s"><v>0</v></c><c t="s"><v>0</v></c></row>'
                    for r in range(2, rows + 2))
    parts['xl/sharedStrings.xml'] = '<sst xmlns="%s"><si><t>%s</t></si></sst>' % (MAIN, '长' * 2000)
    parts['xl/worksheets/sheet1.xml'] = ('<worksheet xmlns="%s"><sheetData><row r="1"/>%s</sheetData></worksheet>'
                                         % (MAIN, cells))
    return parts


def parts_seed(parts):
    return b''.join(b'\x01' + name.encode() + b'\n' + text.encode() for name, text in parts.items())


def zip_seed(parts, method):
    out = io.BytesIO()
    with zipfile.ZipFile(out, 'w', method) as z:
        for name, text in parts.items():
            z.writestr(name, text)
    return out.getvalue()


# ---- BIFF ------------------------------------------------------------------------------------

def u16(v):
    return struct.pack('<H', v)


def u32(v):
    return struct.pack('<I', v)


def record(kind, data=b''):
    return u16(kind) + u16(len(data)) + data


def bof8(substream):
    return record(0x0809, u16(0x0600) + u16(substream) + u16(0x0DBB) + u16(0x07CC) + u32(0x100C1) + u32(0x406))


EOF = record(0x000A)


def chars(s, wide):
    return s.encode('utf-16-le') if wide else s.encode('latin-1')


def unicode(s):
    wide = any(ord(c) > 0xFF for c in s)
    return u16(len(s)) + bytes([1 if wide else 0]) + chars(s, wide)


def sst(strings, max_data):
    records, current, kind = [], u32(len(strings)) + u32(len(strings)), 0x00FC

    def flush():
        nonlocal current, kind
        records.append(record(kind, current))
        current, kind = b'', 0x003C

    for s in strings:
        wide = any(ord(c) > 0xFF for c in s)
        if len(current) + 3 > max_data:
            flush()
        current += u16(len(s)) + bytes([1 if wide else 0])
        done = 0
        while done < len(s):
            room = (max_data - len(current)) // (2 if wide else 1)
            if room <= 0:
                flush()
                current += bytes([1 if wide else 0])
                continue
            take = min(room, len(s) - done)
            current += chars(s[done:done + take], wide)
            done += take
    flush()
    return b''.join(records)


def cell(row, col, xf):
    return u16(row) + u16(col) + u16(xf)


def boundsheet(offset, visibility, kind, name):
    return record(0x0085, u32(offset) + bytes([visibility, kind, len(name), 0]) + name.encode('latin-1'))


def biff8_workbook(globals_, sheets):
    size = len(bof8(5)) + len(globals_) + len(EOF) + sum(len(boundsheet(0, 0, 0, n)) for _, n, _ in sheets)
    out, bodies = bof8(5) + globals_, b''
    for kind, name, body in sheets:
        out += boundsheet(size + len(bodies), 0, kind, name)
        bodies += bof8(0x20 if kind == 2 else 0x10) + body + EOF
    return out + EOF + bodies


def biff8_seed():
    xf = lambda fmt: record(0x00E0, u16(0) + u16(fmt) + bytes(16))
    globals_ = (record(0x0042, u16(1200)) + record(0x0022, u16(0))
                + record(0x041E, u16(164) + unicode('yyyy"年"m"月"d"日"')) + record(0x041E, u16(165) + unicode('[h]:mm:ss'))
                + b''.join(xf(0) for _ in range(16)) + xf(14) + xf(164) + xf(165)
                + sst(['题目', '  空格  ', 'ABCD', 'Latin ÄÖ', '很长的题目' * 8], 40))
    formula = lambda row, col, result: record(0x0006, cell(row, col, 15) + result + u16(0) + u32(0) + u16(3) + b'\x1e\x01\x00')
    special = lambda kind, value: bytes([kind, 0, value, 0, 0, 0, 0xFF, 0xFF])
    sheet = (record(0x00FD, cell(0, 0, 15) + u32(0)) + record(0x00FD, cell(1, 0, 15) + u32(1))
             + record(0x00FD, cell(1, 1, 15) + u32(2)) + record(0x0203, cell(2, 0, 16) + struct.pack('<d', 44198))
             + record(0x027E, cell(2, 1, 15) + u32((1234 << 2) | 3))
             + record(0x00BD, u16(3) + u16(0) + u16(17) + u32((44198 << 2) | 2) + u16(18) + u32(0x40040000) + u16(1))
             + record(0x0205, cell(4, 0, 15) + b'\x01\x00') + record(0x0205, cell(4, 1, 15) + b'\x2a\x01')
             + formula(5, 0, struct.pack('<d', 1 / 7)) + formula(5, 1, special(0, 0))
             + record(0x04BC, bytes(8)) + record(0x0207, unicode('公式'))
             + formula(6, 0, special(1, 1)) + formula(6, 1, special(2, 7)) + formula(7, 0, special(3, 0))
             + record(0x0204, cell(7, 1, 15) + unicode('标签')) + record(0x00FD, cell(8, 0, 15) + u32(4))
             + record(0x00FD, cell(8, 1, 15) + u32(3)) + bof8(0x20) + record(0x0203, cell(0, 0, 15) + bytes(8)) + EOF)
    return biff8_workbook(globals_, [(2, 'Chart', b''), (0, 'Sheet', sheet)])


def repeated_sst_seed(rows):
    """A BIFF8 stream whose cells in A and B all point at one long SST string."""
    xf = record(0x00E0, u16(0) + u16(0) + bytes(16))
    globals_ = b''.join(xf for _ in range(16)) + sst(['长' * 2000], 8224)
    sheet = b''.join(record(0x00FD, cell(r, c, 15) + u32(0)) for r in range(1, rows + 1) for c in (0, 1))
    return biff8_workbook(globals_, [(0, 'Sheet', sheet)])


def biff5_seed():
    bof5 = lambda substream: record(0x0809, u16(0x0500) + u16(substream) + u16(0) + u16(0))
    text = '中文题目'.encode('gbk')
    globals_ = bof5(5) + record(0x0042, u16(936)) + b''.join(record(0x00E0, u16(0) + u16(0) + bytes(12)) for _ in range(16))
    sheet = (bof5(0x10) + record(0x0204, cell(1, 0, 15) + u16(len(text)) + text)
             + record(0x0203, cell(1, 1, 15) + struct.pack('<d', 5)) + EOF)
    bound = lambda offset: record(0x0085, u32(offset) + bytes([0, 0, 1]) + b'S')  # BIFF5: byte-string name
    return globals_ + bound(len(globals_) + len(bound(0)) + len(EOF)) + EOF + sheet


def biff2_seed():
    c2 = lambda row, col: u16(row) + u16(col) + bytes(3)
    return (record(0x0009, u16(2) + u16(0x10)) + record(0x001E, bytes([10]) + b'yyyy-mm-dd')
            + record(0x0043, bytes([0, 0, 0, 0])) + record(0x0002, c2(1, 0) + u16(42))
            + record(0x0003, c2(1, 1) + struct.pack('<d', 0.25)) + record(0x0004, c2(2, 0) + bytes([5]) + b'\xc4pfel')
            + record(0x0005, c2(2, 1) + b'\x01\x00') + record(0x0044, u16(0))
            + record(0x0006, c2(3, 0) + bytes([0, 0, 0, 0, 0, 0, 0xFF, 0xFF]) + bytes(3)) + record(0x0007, b'\x02ok') + EOF)


def biff4_seed():
    return (record(0x0409, u16(0) + u16(0x10) + u16(0)) + record(0x0042, u16(1252))
            + record(0x041E, u16(0) + bytes([7]) + b'General') + record(0x041E, u16(0) + bytes([10]) + b'yyyy-mm-dd')
            + record(0x0443, bytes([0, 0]) + bytes(10)) + record(0x0443, bytes([0, 1]) + bytes(10))
            + record(0x0203, cell(1, 0, 1) + struct.pack('<d', 44198)) + record(0x0203, cell(1, 1, 0) + struct.pack('<d', 3))
            + record(0x0204, cell(2, 0, 0) + u16(3) + b'abc') + EOF)


def xlwt_seed(path):
    try:
        import datetime
        import xlwt
    except ImportError:
        print('python3-xlwt missing: no seed from a real writer')
        return
    book = xlwt.Workbook(encoding='utf-8')
    sheet = book.add_sheet('题库')
    sheet.write(0, 0, '题目')
    sheet.write(1, 0, '  下列哪个数是质数？  ')
    sheet.write(1, 1, 'AC')
    sheet.write(2, 0, 'A.2 B.4 C.3 D.6')
    sheet.write(3, 0, 2.5)
    sheet.write(3, 1, True)
    sheet.write(4, 0, datetime.date(2021, 1, 2), xlwt.easyxf(num_format_str='yyyy-mm-dd'))
    sheet.write(4, 1, xlwt.Formula('1+1'))
    book.save(path)


def onerow_seeds():
    rows = {
        'columns.csv': ('\ufeff题型,题干,选项A,选项B,选项C,选项D,答案,解析,章节\r\n'
                        '单选题,"首都是（　）。",上海,北京,"广州,番禺","深""圳""",B,"北京。\n第二行",第一章\r\n'
                        '多选题,可再生的有,太阳能,煤炭,风能,水能,"A、C、D",,第二章\r\n'
                        '判断题,地球是圆的,,,,,对,,第三章\r\n填空题,一加一等于,,,,,2,,\r\n', 'utf-8'),
        'gb18030.csv': ('试题题库\r\n序号,试题内容,你的答案,正确答案,选项\r\n'
                        '1,"Linux 的管理员是","A","b","A.admin B.root C.guest"\r\n'
                        '2,天是蓝的,√,×,\r\n', 'gb18030'),
        'stem.csv': ('题目,答案,分类\n下列哪个是偶数？A、1 B、2 C．3 D:4,BD,数学\n'
                     '"多行的题干\nA.甲\nB.乙",ＡＢ,\n正确的是,正确,\n', 'utf-8'),
        'tabs.csv': ('sep=\t\n*题干（必填）\t选项1\t选项2\t选项3\t答案\t难度\n'
                     '问\t一\t二\t三\t二\t1\n问二\t2019年1月1日\t30%\t0.50\ta/c\t2\n', 'utf-8'),
    }
    return {name: text.encode(encoding) for name, (text, encoding) in rows.items()}


def main():
    seeds = os.path.join(HERE, 'seeds')
    onerow = os.path.join(seeds, 'onerow')
    os.makedirs(onerow, exist_ok=True)
    for name, data in onerow_seeds().items():
        with open(os.path.join(onerow, name), 'wb') as f:
            f.write(data)
    xlsx, xls = os.path.join(seeds, 'xlsx'), os.path.join(seeds, 'xls')
    os.makedirs(xlsx, exist_ok=True)
    os.makedirs(xls, exist_ok=True)
    files = {
        os.path.join(xlsx, 'package.parts'): parts_seed(package_parts()),
        os.path.join(xlsx, 'strict.parts'): parts_seed(strict_parts()),
        os.path.join(xlsx, 'stored.xlsx'): zip_seed(package_parts(), zipfile.ZIP_STORED),
        os.path.join(xlsx, 'deflated.xlsx'): zip_seed(strict_parts(), zipfile.ZIP_DEFLATED),
        os.path.join(xlsx, 'repeated.parts'): parts_seed(repeated_parts(40, True)),
        os.path.join(xlsx, 'repeated.xlsx'): zip_seed(repeated_parts(2000, False), zipfile.ZIP_DEFLATED),
        os.path.join(xls, 'biff8.bin'): biff8_seed(),
        os.path.join(xls, 'biff5.bin'): biff5_seed(),
        os.path.join(xls, 'biff4.bin'): biff4_seed(),
        os.path.join(xls, 'biff2.bin'): biff2_seed(),
        os.path.join(xls, 'repeated.bin'): repeated_sst_seed(300),
    }
    for path, data in files.items():
        with open(path, 'wb') as f:
            f.write(data)
    xlwt_seed(os.path.join(xls, 'xlwt.xls'))


if __name__ == '__main__':
    main()
