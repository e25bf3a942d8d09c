#!/usr/bin/env python3
"""What harvel-batch should write for each record-type fixture, made by
plain slicing of the fixture's lines with the fixture's own rules written
out by hand here, and compared with what was written.

Usage: expected.py FIXTURE DATA OUTPUT_DIR -> prints the files that differ.
"""
import csv
import io
import sys


def cut(line, start, length):
    # positions from 1; every byte outside 32..126 a blank
    piece = line[start - 1:start - 1 + length]
    return bytes(b if 32 <= b <= 126 else 32 for b in piece).decode('ascii')


def csv_text(rows):
    out = io.StringIO()
    writer = csv.writer(out, lineterminator='\r\n')
    for row in rows:
        writer.writerow(row)
    return out.getvalue().encode('ascii')


def bank(lines):
    files = {'batch': [['company', 'class']], 'ppd': [['company', 'amount', 'payee']],
             'ccd': [['company', 'class', 'account', 'amount']], 'trailer': [['count', 'total']]}
    rejects = b''
    batch = None
    i = 0
    while i < len(lines):
        line = lines[i]
        number = i + 1
        i += 1
        if line.strip(b' \t') == b'':
            continue
        if line[:1] == b'5':
            batch = [cut(line, 2, 8), cut(line, 10, 3)]
            files['batch'].append(batch)
        elif line[:1] == b'6' and batch and batch[1] == 'PPD':
            files['ppd'].append([batch[0], cut(line, 2, 6), cut(line, 8, 10)])
        elif line[:1] == b'6' and batch and batch[1] == 'CCD':
            files['ccd'].append(batch + [cut(line, 2, 4), cut(line, 6, 6)])
        elif line[:1] == b'9':
            second = lines[i] if i < len(lines) else b''
            i += 1
            files['trailer'].append([cut(line, 2, 4), cut(second, 1, 8)])
        else:
            rejects += str(number).encode() + b': unmatched line: ' + line + b'\r\n'
    return files, rejects


def report(lines):
    files = {'item': [['name', 'qty', 'price', 'note']]}
    heading = inside = False
    for line in lines:
        if heading:
            heading = not line.startswith(b' ---')
            continue
        if line[:1] == b'1':
            heading = True
            continue
        if not inside:
            inside = line.startswith(b' BEGIN')
            continue
        if line.startswith(b' END'):
            inside = False
            continue
        if line[:1] == b'+':
            item = files['item'][-1]
            item[0] += cut(line, 2, 10)
            item[3] += cut(line, 13, 20)
            continue
        files['item'].append([cut(line, 2, 10), cut(line, 13, 4), cut(line, 18, 5), ''])
    return files, b''


def cars(lines):
    files = {'make': [['make']], 'model': [['make', 'model', 'mpg']], 'trim': [['make', 'model', 'trim', 'price']]}
    make = model = ''
    for line in lines:
        if line.startswith(b'MAKE '):
            make = cut(line, 6, 12)
            files['make'].append([make])
        elif line.startswith(b'    '):
            files['trim'].append([make, model, cut(line, 5, 8), cut(line, 14, 6)])
        else:
            model = cut(line, 3, 10)
            files['model'].append([make, model, cut(line, 14, 3)])
    return files, b''


def main():
    fixture, data, folder = sys.argv[1:4]
    base = data.rsplit('/', 1)[-1].rsplit('.', 1)[0]
    raw = open(data, 'rb').read()
    lines = raw.split(b'\r\n')
    if lines and lines[-1] == b'':
        lines.pop()
    files, rejects = {'bank': bank, 'report': report, 'cars': cars}[fixture](lines)
    expected = {f'{base}.{name}.csv': csv_text(rows) for name, rows in files.items()}
    expected[f'{base}.rejects'] = rejects
    for name, text in sorted(expected.items()):
        try:
            got = open(f'{folder}/{name}', 'rb').read()
        except OSError:
            got = None
        if got != text:
            print(f'{name}: expected {text!r}, got {got!r}')


main()
