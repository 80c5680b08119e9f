#!/usr/bin/python3
"""Writes the .xls fixtures of the workbook reader's tests with xlwt (Debian: python3-xlwt).

Run it in this folder: /usr/bin/python3 make_xls_fixtures.py
  bank.xls    a question bank on a hidden first sheet, with numbers, a date, a boolean,
              a formula and a string long enough to be continued across records
  dates1904.xls  a date in the 1904 date system
"""
import datetime

import xlwt


def bank():
    book = xlwt.Workbook(encoding='utf-8')
    sheet = book.add_sheet('题库')
    other = book.add_sheet('其他')
    date = xlwt.easyxf(num_format_str='yyyy-mm-dd')
    time = xlwt.easyxf(num_format_str='hh:mm:ss')
    rows = [
        ('题目', '答案'),
        ('  下列哪个数是质数？  ', 'AC'),
        ('A.2 B.4 C.3 D.6', None),
        ('第一行\n第二行', 12),
        (2.5, True),
        (datetime.date(2021, 1, 2), 0.75),
        (xlwt.Formula('1+1'), '长' * 5000),
    ]
    for r, (a, b) in enumerate(rows):
        for c, value in enumerate((a, b)):
            if value is None:
                continue
            if isinstance(value, datetime.date):
                sheet.write(r, c, value, date)
            elif r == 5 and c == 1:
                sheet.write(r, c, value, time)
            else:
                sheet.write(r, c, value)
    sheet.write(7, 2, '第三列不读')
    other.write(1, 0, '第二个工作表')
    sheet.visibility = 1
    book.set_active_sheet(1)
    book.save('bank.xls')


def dates1904():
    book = xlwt.Workbook(encoding='utf-8')
    book.dates_1904 = True
    sheet = book.add_sheet('Sheet1')
    sheet.write(1, 0, datetime.date(2021, 1, 2), xlwt.easyxf(num_format_str='yyyy-mm-dd'))
    sheet.write(1, 1, '1904')
    book.save('dates1904.xls')


if __name__ == '__main__':
    bank()
    dates1904()
