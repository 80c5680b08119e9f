#!/usr/bin/python3
"""Writes the .xls question bank bench_reader measures (needs python3-xlwt).

Usage: make_bench_xls.py FILE QUESTIONS
Row 1 holds the headings; each question takes two rows (stem and answer, then the options),
Chinese text of the lengths a real bank has. One sheet of .xls holds at most 65,536 rows.
"""
import random
import sys

import xlwt


def chinese(rng, low, high):
    n = rng.randint(low, high)
    return ''.join('，' if i and i % 11 == 0 else chr(0x4E00 + rng.randint(0, 0x51A5)) for i in range(n))


def main():
    path, questions = sys.argv[1], int(sys.argv[2])
    if 1 + 2 * questions > 65536:
        sys.exit('too many questions for one .xls sheet')
    rng = random.Random(20240601)
    book = xlwt.Workbook(encoding='utf-8')
    sheet = book.add_sheet('题库')
    sheet.write(0, 0, '题目')
    sheet.write(0, 1, '答案')
    answers = ['A', 'B', 'C', 'D', 'AB', 'BCD', 'ACD', 'ABCD']
    for q in range(questions):
        row = 1 + 2 * q
        sheet.write(row, 0, '%d．%s（  ）' % (q + 1, chinese(rng, 20, 60)))
        sheet.write(row, 1, rng.choice(answers))
        sheet.write(row + 1, 0, '  '.join('%s．%s' % (letter, chinese(rng, 4, 16)) for letter in 'ABCD'))
    book.save(path)


if __name__ == '__main__':
    main()
