#!/usr/bin/env python3
"""Throughput and memory of harvel beside the tools a user would otherwise use.

Generates its own seeded data in a scratch folder, runs every tool on the same
input in interleaved repetitions, checks that every tool produced the same
fields, and prints the median times with their ratios.

    python3 bench/run_bench.py --build build-bench [--reps 5] [--quick]

Workloads:
  1  one-line records (98 characters + CR LF), 100 MB, 8 fields, AutoQuoted;
     peers cat, cut -c, mawk, gawk
  2  three-line records with 12 fields over the lines, both editions;
     peers cat, mawk, gawk
  3  800 narrow fields on one-line records; peers cat, mawk, gawk
  Each of them also times dd copying the input in 64 KiB and in 1 MiB blocks:
  the cost of moving the bytes through a program's memory (the copy floor),
  beside cat's in-kernel copy. Workload 1 also times harvel and cat pinned to
  one CPU (taskset -c 0), harvel on four CPUs (taskset -c 0-3), and harvel
  and cat replacing an output file that already holds the previous run's
  output.
  4  peak resident memory of harvel on a 1 MB and a 1 GB input (the 1 GB file
     is written on the fly and deleted)
  5  instructions per record of harvel on a tenth of workloads 1 to 3, and of
     harvel-batch --csv on a tenth of workload 1 (valgrind --tool=callgrind),
     when valgrind is installed
  6  harvel-batch on one 1 GB file of workload 1's kind with 4 CPUs
     (taskset -c 0-3, -j 4), plain and --csv, beside cat on the same CPUs
  7  harvel-batch -j 4 on 200 small files beside the same bytes in one file
  Workloads 1 and 2 also time harvel-batch --csv (-j 1, no header line), and
  workload 1 ffe (installed with apt-get when missing, as root; its row is
  left out otherwise), cutting the same fields.
"""

import argparse
import hashlib
import os
import random
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

SEED = 20261220
PRINTABLE = bytes(b for b in range(32, 127) if b not in b'",')  # no quote, no comma


# ---------------------------------------------------------------- data

def line_pool(rng, length, count):
    """`count` distinct random printable lines of `length` bytes."""
    return [bytes(rng.choices(PRINTABLE, k=length)) for _ in range(count)]


def write_records(path, rng, line_lengths, record_count, pool_size=4096):
    """Records of len(line_lengths) lines, each line drawn from its own pool."""
    pools = [line_pool(rng, n, pool_size) for n in line_lengths]
    with open(path, 'wb') as out:
        left = record_count
        while left:
            chunk = min(left, 100_000)
            picks = [rng.choices(pool, k=chunk) for pool in pools]
            records = (b''.join(line + b'\r\n' for line in lines) for lines in zip(*picks))
            out.write(b''.join(records))
            left -= chunk


def write_definitions(path, fields, output_ext='.xtr'):
    """fields: (lineNo, startCol, width, sepCode, quoteFlag) per field."""
    rows = ['%d,.dat,%s' % (len(fields), output_ext)]
    rows += ['%d,%d,%d,0,%d,0,%d' % f for f in fields]
    with open(path, 'w') as out:
        out.write('\r\n'.join(rows) + '\r\n')


def one_line_fields(starts_widths):
    last = len(starts_widths) - 1
    return [(1, s, w, 1 if i == last else 3, 1) for i, (s, w) in enumerate(starts_widths)]


# ---------------------------------------------------------------- peers

def awk_program(fields, lines_per_record, auto_quoted):
    """An awk program writing the same bytes as harvel for comma/line-end fields."""
    pieces, args = [], []
    for line_no, start, width, sep, flag in fields:
        quote = '\\"' if (auto_quoted or flag == 1) else ''
        pieces.append(quote + '%s' + quote + (',' if sep == 3 else '\\r\\n'))
        args.append('substr(l%d,%d,%d)' % (line_no, start, width))
    printf = 'printf "%s", %s' % (''.join(pieces), ', '.join(args))
    if lines_per_record == 1:
        return '{ l1 = $0; %s }' % printf
    keep = ' '.join('r == %d { l%d = $0; next }' % (j, j) for j in range(1, lines_per_record))
    return ('{ r = (NR - 1) %% %d + 1 } %s { l%d = $0; %s }'
            % (lines_per_record, keep, lines_per_record, printf))


def cut_ranges(fields):
    return ','.join('%d-%d' % (s, s + w - 1) for _, s, w, _, _ in fields)


# ---------------------------------------------------------------- running

def run(argv, cwd, stdout_path=None):
    """Runs one command; returns (seconds, resource usage)."""
    stdin = open(os.devnull, 'rb')
    stdout = open(os.path.join(cwd, stdout_path), 'wb') if stdout_path else subprocess.DEVNULL
    env = dict(os.environ, LC_ALL='C')
    start = time.perf_counter()
    # A session of its own: no controlling terminal, as a hand-over in a job.
    proc = subprocess.Popen(argv, cwd=cwd, stdin=stdin, stdout=stdout,
                            stderr=subprocess.PIPE, env=env, start_new_session=True)
    _, status, usage = os.wait4(proc.pid, 0)
    seconds = time.perf_counter() - start
    proc.returncode = os.waitstatus_to_exitcode(status)
    err = proc.stderr.read()
    proc.stderr.close()
    stdin.close()
    if stdout_path:
        stdout.close()
    if proc.returncode != 0:
        sys.exit('%s failed with %d: %s' % (' '.join(argv), proc.returncode, err.decode(errors='replace')))
    return seconds, usage


def peak_resident_kib(argv, cwd, stdout_path=None):
    """Peak resident memory of a command, measured by /usr/bin/time. A child
    of this script would be charged the script's own memory from before its
    exec, so the measuring process has to be a small one."""
    report = os.path.join(cwd, 'time.report')
    seconds, _ = run(['/usr/bin/time', '-f', '%M', '-o', report] + argv, cwd, stdout_path)
    with open(report) as f:
        kib = int(f.read().split()[-1])
    os.remove(report)
    return seconds, kib


def normalised_digest(path):
    """The fields only: quotes and CR are how the tools differ, not what they cut.
    A folder's files are taken in the order of their names, one after another."""
    digest = hashlib.sha256()
    paths = ([os.path.join(path, name) for name in sorted(os.listdir(path))]
             if os.path.isdir(path) else [path])
    for one in paths:
        with open(one, 'rb') as f:
            while chunk := f.read(1 << 24):
                digest.update(chunk.replace(b'"', b'').replace(b'\r', b''))
    return digest.hexdigest()


class Tool:
    """One command of a workload. A peer writes to standard output, which goes
    to its output file; harvel writes the job's output file itself. A tool
    that `replaces` finds its output file from the run before (or from an
    untimed first run) and has to replace it."""
    def __init__(self, name, argv, output, to_stdout=True, replaces=False):
        self.name, self.argv, self.output, self.to_stdout = name, argv, output, to_stdout
        self.replaces = replaces
        self.times = []


def run_workload(title, folder, tools, reps, results):
    for tool in tools:
        if tool.replaces:
            run(tool.argv, folder, tool.output if tool.to_stdout else None)
    for rep in range(reps):
        order = tools if rep % 2 == 0 else list(reversed(tools))  # no tool always first
        for tool in order:
            # Every other tool creates its output afresh: cutting a large
            # file left by the last repetition to length 0 would be charged
            # to some tools and not to others.
            output = os.path.join(folder, tool.output)
            if os.path.isdir(output):
                # A folder of outputs (harvel-batch's -o) is made anew.
                shutil.rmtree(output)
                os.mkdir(output)
            elif os.path.exists(output) and not tool.replaces:
                os.remove(output)
            seconds, _ = run(tool.argv, folder, tool.output if tool.to_stdout else None)
            tool.times.append(seconds)
    digests = {t.name: normalised_digest(os.path.join(folder, t.output)) for t in tools
               if not t.name.startswith(('cat', 'dd'))}
    wrong = [name for name, d in digests.items() if d != digests['harvel']]
    if wrong:
        sys.exit('%s: fields differ from harvel for %s' % (title, ', '.join(wrong)))
    results.append((title, [(t.name, statistics.median(t.times)) for t in tools]))
    for t in tools:
        output = os.path.join(folder, t.output)
        shutil.rmtree(output) if os.path.isdir(output) else os.remove(output)


def harvel_tool(build, edition, name, base, prefix=(), output=None, replaces=False):
    """harvel as the launcher hands a job over; `output` names a copy of the
    definition file whose header names another output extension."""
    argv = list(prefix) + [os.path.join(build, edition, 'harvel'), '.dat', '.xtr', '.fld', base]
    return Tool(name, argv, output or base + '.xtr', to_stdout=False, replaces=replaces)


def batch_tool(build, name, layout, data, out_folder, options=(), prefix=()):
    """harvel-batch (AutoQuoted) writing into a folder of its own, made here;
    its output is compared as the folder's files in name order."""
    os.makedirs(out_folder, exist_ok=True)
    argv = list(prefix) + [os.path.join(build, 'AutoQuoted', 'harvel-batch'), '-f', layout,
                           '-o', out_folder] + list(options)
    argv += data if isinstance(data, list) else [data]
    return Tool(name, argv, os.path.basename(out_folder), to_stdout=False)


def csv_tool(build, folder, layout, data):
    return batch_tool(build, 'batch --csv', layout, data, os.path.join(folder, 'csv'),
                      ['--csv', '--no-header', '-j', '1'])


def ffe_configuration(path, fields, line_length):
    """An ffe structure `bench` of fixed fields for one-line records (the gaps
    between them fillers, the CR a field of its own) and an output `csv`
    printing the fields separated by commas."""
    rows, names, column = [], [], 1
    for number, (_, start, width, _, _) in enumerate(fields, 1):
        if start > column:
            rows.append('        field gap%d %d' % (number, start - column))
        rows.append('        field f%d %d' % (number, width))
        names.append('f%d' % number)
        column = start + width
    rows.append('        field rest %d' % (line_length + 1 - column + 1))
    with open(path, 'w') as out:
        out.write('structure bench {\n    type fixed\n    record r {\n%s\n    }\n}\n'
                  'output csv {\n    data "%%d"\n    separator ","\n    field-list %s\n}\n'
                  % ('\n'.join(rows), ','.join(names)))


def peer_tools(folder, data, fields, lines_per_record, auto_quoted, with_cut):
    # cat copies inside the operating system (copy_file_range); dd with 64 KiB
    # blocks copies the same bytes through a program's memory, as every other
    # tool here must. Neither cuts fields, so their output is not compared.
    tools = [Tool('cat', ['cat', data], 'cat.out'),
             Tool('dd 64K', ['dd', 'if=' + data, 'of=dd.out', 'bs=64K', 'status=none'], 'dd.out',
                  to_stdout=False),
             Tool('dd 1M', ['dd', 'if=' + data, 'of=dd1m.out', 'bs=1M', 'status=none'], 'dd1m.out',
                  to_stdout=False)]
    program = awk_program(fields, lines_per_record, auto_quoted)
    if with_cut:
        tools.append(Tool('cut', ['cut', '-c', cut_ranges(fields), '--output-delimiter=,', data], 'cut.out'))
    for awk in ('mawk', 'gawk'):
        tools.append(Tool(awk, [awk, program, data], awk + '.out'))
    return tools


# ---------------------------------------------------------------- workloads

def workload1(folder, build, reps, scale, results):
    rng = random.Random(SEED + 1)
    write_records(os.path.join(folder, 'w1.dat'), rng, [98], int(1_000_000 * scale))
    fields = one_line_fields([(1, 6), (9, 10), (21, 3), (26, 12), (40, 8), (50, 20),
                              (72, 5), (80, 19)])
    write_definitions(os.path.join(folder, 'w1.fld'), fields)
    tools = peer_tools(folder, 'w1.dat', fields, 1, True, with_cut=True)
    # The same job under other names (the data linked, the output named by
    # the definition file's header): on one CPU, and into an output file
    # that already exists, beside cat replacing its output through a
    # truncating redirection.
    for base, ext in (('w1c', '.one'), ('w1q', '.four'), ('w1r', '.old')):
        write_definitions(os.path.join(folder, base + '.fld'), fields, output_ext=ext)
        os.symlink('w1.dat', os.path.join(folder, base + '.dat'))
    tools.insert(3, harvel_tool(build, 'AutoQuoted', 'harvel', 'w1'))
    tools.insert(4, harvel_tool(build, 'AutoQuoted', 'harvel 1cpu', 'w1c', prefix=['taskset', '-c', '0'],
                                output='w1c.one'))
    tools.insert(5, harvel_tool(build, 'AutoQuoted', 'harvel 4cpu', 'w1q', prefix=['taskset', '-c', '0-3'],
                                output='w1q.four'))
    tools.insert(6, harvel_tool(build, 'AutoQuoted', 'harvel rep', 'w1r', output='w1r.old', replaces=True))
    tools.insert(1, Tool('cat rep', ['cat', 'w1.dat'], 'cat.old', replaces=True))
    tools.insert(2, Tool('cat 1cpu', ['taskset', '-c', '0', 'cat', 'w1.dat'], 'cat1.out'))
    tools.insert(9, csv_tool(build, folder, 'w1.fld', 'w1.dat'))
    if shutil.which('ffe'):
        ffe_configuration(os.path.join(folder, 'w1.rc'), fields, 98)
        tools.append(Tool('ffe', ['ffe', '-c', 'w1.rc', '-s', 'bench', '-p', 'csv', 'w1.dat'], 'ffe.out'))
    run_workload('1: one-line records, 8 fields, AutoQuoted (%d MB)' % (100 * scale),
                 folder, tools, reps, results)
    for name in ('w1.dat', 'w1c.dat', 'w1q.dat', 'w1r.dat'):
        os.remove(os.path.join(folder, name))


def workload2(folder, build, reps, scale, results):
    rng = random.Random(SEED + 2)
    write_records(os.path.join(folder, 'w2.dat'), rng, [78, 64, 90], int(450_000 * scale))
    fields = []
    layout = {1: [(1, 8), (10, 25), (40, 12), (60, 18)],
              2: [(3, 30), (35, 10), (47, 2), (52, 12)],
              3: [(1, 14), (20, 20), (45, 9), (60, 30)]}
    for line_no, pieces in layout.items():
        for s, w in pieces:
            fields.append((line_no, s, w, 3, len(fields) % 2))
    fields[-1] = fields[-1][:3] + (1, fields[-1][4])
    write_definitions(os.path.join(folder, 'w2.fld'), fields)
    for edition, auto in (('AutoQuoted', True), ('FlagQuoted', False)):
        tools = peer_tools(folder, 'w2.dat', fields, 3, auto, with_cut=False)
        tools.insert(3, harvel_tool(build, edition, 'harvel', 'w2'))
        if auto:
            tools.insert(4, csv_tool(build, folder, 'w2.fld', 'w2.dat'))
        run_workload('2: three-line records, 12 fields, %s (%d MB)'
                     % (edition, os.path.getsize(os.path.join(folder, 'w2.dat')) // 1_000_000),
                     folder, tools, reps, results)
    os.remove(os.path.join(folder, 'w2.dat'))


def workload3(folder, build, reps, scale, results):
    rng = random.Random(SEED + 3)
    write_records(os.path.join(folder, 'w3.dat'), rng, [250], int(40_000 * scale))
    spots = [((i * 37) % 247 + 1, 1 + i % 3) for i in range(800)]
    fields = one_line_fields(spots)
    write_definitions(os.path.join(folder, 'w3.fld'), fields)
    tools = peer_tools(folder, 'w3.dat', fields, 1, True, with_cut=False)
    tools.insert(3, harvel_tool(build, 'AutoQuoted', 'harvel', 'w3'))
    run_workload('3: 800 narrow fields, AutoQuoted (%d MB in)'
                 % (os.path.getsize(os.path.join(folder, 'w3.dat')) // 1_000_000),
                 folder, tools, reps, results)
    os.remove(os.path.join(folder, 'w3.dat'))


def workload4(folder, build, sizes_mb, memory):
    fields = one_line_fields([(1, 6), (9, 10), (21, 3), (26, 12), (40, 8), (50, 20),
                              (72, 5), (80, 19)])
    write_definitions(os.path.join(folder, 'w4.fld'), fields)
    harvel = [os.path.join(build, 'AutoQuoted', 'harvel'), '.dat', '.xtr', '.fld', 'w4']
    for mb in sizes_mb:
        rng = random.Random(SEED + 4)
        write_records(os.path.join(folder, 'w4.dat'), rng, [98], mb * 10_000)
        seconds, kib = peak_resident_kib(harvel, folder)
        _, cat_kib = peak_resident_kib(['cat', 'w4.dat'], folder, 'cat.out')
        os.remove(os.path.join(folder, 'cat.out'))
        memory.append((mb, kib, cat_kib, seconds))
        os.remove(os.path.join(folder, 'w4.dat'))
        os.remove(os.path.join(folder, 'w4.xtr'))


def workload5(folder, build, instructions):
    """Instructions per record of harvel, counted by callgrind on a tenth of
    workloads 1 to 3 (start-up and the definition file included)."""
    if shutil.which('valgrind') is None:
        return
    one_line = one_line_fields([(1, 6), (9, 10), (21, 3), (26, 12), (40, 8), (50, 20), (72, 5), (80, 19)])
    layout = {1: [(1, 8), (10, 25), (40, 12), (60, 18)], 2: [(3, 30), (35, 10), (47, 2), (52, 12)],
              3: [(1, 14), (20, 20), (45, 9), (60, 30)]}
    three_line = [(line_no, s, w, 3, 1) for line_no, pieces in layout.items() for s, w in pieces]
    three_line[-1] = three_line[-1][:3] + (1, 1)
    narrow = one_line_fields([((i * 37) % 247 + 1, 1 + i % 3) for i in range(800)])
    jobs = [('1: one-line records, 8 fields', [98], 100_000, one_line),
            ('2: three-line records, 12 fields', [78, 64, 90], 45_000, three_line),
            ('3: 800 narrow fields', [250], 4_000, narrow)]
    for number, (title, lines, records, fields) in enumerate(jobs):
        rng = random.Random(SEED + 10 + number)
        write_records(os.path.join(folder, 'w5.dat'), rng, lines, records)
        write_definitions(os.path.join(folder, 'w5.fld'), fields)
        report = os.path.join(folder, 'callgrind.out')
        run(['valgrind', '--tool=callgrind', '--callgrind-out-file=' + report,
             os.path.join(build, 'AutoQuoted', 'harvel'), '.dat', '.xtr', '.fld', 'w5'], folder)
        with open(report) as f:
            total = next(int(line.split()[1]) for line in f if line.startswith('summary:'))
        instructions.append((title, records, total / records))
        if number == 0:
            # The same job as standard CSV (one worker, no header line).
            os.makedirs(os.path.join(folder, 'w5csv'), exist_ok=True)
            run(['valgrind', '--tool=callgrind', '--callgrind-out-file=' + report,
                 os.path.join(build, 'AutoQuoted', 'harvel-batch'), '-f', 'w5.fld', '-o', 'w5csv',
                 '--csv', '--no-header', '-j', '1', 'w5.dat'], folder)
            with open(report) as f:
                total = next(int(line.split()[1]) for line in f if line.startswith('summary:'))
            instructions.append(('1: the same, harvel-batch --csv', records, total / records))
            shutil.rmtree(os.path.join(folder, 'w5csv'))
        for name in ('w5.dat', 'w5.xtr', 'callgrind.out'):
            os.remove(os.path.join(folder, name))


WORKLOAD1_FIELDS = [(1, 6), (9, 10), (21, 3), (26, 12), (40, 8), (50, 20), (72, 5), (80, 19)]


def workload6(folder, build, reps, scale, results):
    """harvel-batch on one big file with four CPUs, beside cat on the same
    four and the extractor."""
    rng = random.Random(SEED + 6)
    write_records(os.path.join(folder, 'w6.dat'), rng, [98], int(10_000_000 * scale))
    write_definitions(os.path.join(folder, 'w6.fld'), one_line_fields(WORKLOAD1_FIELDS))
    four = ['taskset', '-c', '0-3']
    tools = [Tool('cat', ['cat', 'w6.dat'], 'cat.out'),
             Tool('cat 4cpu', four + ['cat', 'w6.dat'], 'cat4.out'),
             harvel_tool(build, 'AutoQuoted', 'harvel', 'w6'),
             batch_tool(build, 'batch 4cpu', 'w6.fld', 'w6.dat', os.path.join(folder, 'b4'),
                        ['-j', '4'], prefix=four),
             batch_tool(build, 'batch --csv 4cpu', 'w6.fld', 'w6.dat', os.path.join(folder, 'c4'),
                        ['--csv', '--no-header', '-j', '4'], prefix=four)]
    run_workload('6: one file, harvel-batch on 4 CPUs, AutoQuoted (%d MB)' % (1000 * scale),
                 folder, tools, reps, results)
    os.remove(os.path.join(folder, 'w6.dat'))


def workload7(folder, build, reps, scale, results):
    """harvel-batch -j 4 on 200 small files, beside the same bytes in one
    file; the small files' outputs, one after another, are the one file's."""
    rng = random.Random(SEED + 7)
    write_records(os.path.join(folder, 'w7.dat'), rng, [98], int(2_000_000 * scale))
    write_definitions(os.path.join(folder, 'w7.fld'), one_line_fields(WORKLOAD1_FIELDS))
    os.mkdir(os.path.join(folder, 'small'))
    with open(os.path.join(folder, 'w7.dat'), 'rb') as whole:
        records = whole.read()
    per_file = len(records) // 100 // 200 * 100
    names = []
    for n in range(200):
        name = os.path.join('small', 's%03d.dat' % n)
        with open(os.path.join(folder, name), 'wb') as out:
            out.write(records[n * per_file:(n + 1) * per_file if n < 199 else len(records)])
        names.append(name)
    del records
    tools = [Tool('cat', ['cat', 'w7.dat'], 'cat.out'),
             harvel_tool(build, 'AutoQuoted', 'harvel', 'w7'),
             batch_tool(build, 'batch 1 file', 'w7.fld', 'w7.dat', os.path.join(folder, 'one'),
                        ['-j', '4']),
             batch_tool(build, 'batch 200 files', 'w7.fld', names, os.path.join(folder, 'many'),
                        ['-j', '4'])]
    run_workload('7: 200 small files against one, harvel-batch -j 4, AutoQuoted (%d MB)'
                 % (200 * scale), folder, tools, reps, results)
    shutil.rmtree(os.path.join(folder, 'small'))
    os.remove(os.path.join(folder, 'w7.dat'))


# ---------------------------------------------------------------- report

def workload8(build, reps, scale):
    """Six record types told by their first byte, 50 MB, beside a one-type
    --csv run of the same bytes and beside ffe with the same types: its own
    script, which compares every row of ffe's by value and prints its own
    lines."""
    print()
    print('Workload 8: six record types (bench/record_types_bench.sh)')
    sys.stdout.flush()
    script = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'record_types_bench.sh')
    subprocess.run(['bash', script, build, str(max(1, int(50 * scale))), str(reps)], check=True)


def workload9(build, reps, scale):
    """Typed CSV and SQLite: 1,000,000 rows of 8 typed columns, typed CSV
    beside text CSV and --sqlite beside the sqlite3 shell's .import of the
    same CSV: its own script, which compares every row of the database by
    value with the shell's and prints its own lines."""
    print()
    print('Workload 9: typed CSV and SQLite (bench/types_bench.sh)')
    if shutil.which('sqlite3') is None:
        print('  the sqlite3 shell is not installed (and could not be): left out')
        return
    sys.stdout.flush()
    script = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'types_bench.sh')
    subprocess.run(['bash', script, build, str(max(10000, int(1000000 * scale))), str(reps)], check=True)


def print_table(results, memory, instructions):
    print()
    print('Median wall time of each tool over the repetitions; "x cat" and "x harvel"'
          ' are the tool\'s time divided by theirs.')
    for title, times in results:
        print()
        print('Workload %s' % title)
        harvel = dict(times)['harvel']
        cat = dict(times)['cat']
        print('  %-18s %9s %9s %12s' % ('tool', 'seconds', 'x cat', 'x harvel'))
        for name, seconds in times:
            print('  %-18s %9.3f %9.2f %12.2f' % (name, seconds, seconds / cat, seconds / harvel))
    if memory:
        print()
        print('Workload 4: peak resident memory (AutoQuoted, one-line records)')
        print('  %-8s %14s %12s %10s %10s' % ('input', 'harvel KiB', 'cat KiB', 'seconds', 's/GB'))
        for mb, kib, cat_kib, seconds in memory:
            label = '%d MB' % mb if mb < 1000 else '%d GB' % (mb // 1000)
            print('  %-8s %14d %12d %10.3f %10.2f' % (label, kib, cat_kib, seconds,
                                                     seconds * 1000 / mb))
    if instructions:
        print()
        print('Workload 5: instructions per record (callgrind, AutoQuoted)')
        print('  %-36s %9s %14s' % ('workload', 'records', 'per record'))
        for title, records, per_record in instructions:
            print('  %-36s %9d %14.0f' % (title, records, per_record))
    print_targets(results, memory)


def print_targets(results, memory):
    """The targets against this run's medians."""
    checks = []
    for title, times in results:
        t = dict(times)
        if 'batch --csv' in t and title[:2] in ('1:', '2:'):
            checks.append(('workload %s harvel-batch --csv at most 1.3x harvel' % title[0],
                           t['batch --csv'] / t['harvel'], 'x harvel', t['batch --csv'] <= 1.3 * t['harvel']))
        if title.startswith('1:'):
            one_cpu = t['harvel 1cpu']
            # Both pinned to the same CPU, and harvel pinned against cat free.
            checks.append(('one CPU: harvel at most 1.3x cat, both on one CPU', one_cpu / t['cat 1cpu'],
                           'x cat', one_cpu <= 1.3 * t['cat 1cpu']))
            checks.append(('one CPU: harvel at most 1.3x cat on any CPU', one_cpu / t['cat'],
                           'x cat', one_cpu <= 1.3 * t['cat']))
            checks.append(('--csv at least 4.5x faster than cut, workload 1', t['cut'] / t['batch --csv'],
                           'x faster', t['cut'] >= 4.5 * t['batch --csv']))
            if 'ffe' in t:
                checks.append(('--csv at least 6x faster than ffe, workload 1', t['ffe'] / t['batch --csv'],
                               'x faster', t['ffe'] >= 6 * t['batch --csv']))
            checks.append(('four CPUs: harvel at most 1.0x cat', t['harvel 4cpu'] / t['cat'],
                           'x cat', t['harvel 4cpu'] <= t['cat']))
            checks.append(('one CPU: at least 7x faster than cut, workload 1', t['cut'] / one_cpu,
                           'x faster', t['cut'] >= 7 * one_cpu))
            checks.append(('one CPU: at least 10x faster than mawk, workload 1', t['mawk'] / one_cpu,
                           'x faster', t['mawk'] >= 10 * one_cpu))
            checks.append(('replacing an output: at most 1.1x creating it', t['harvel rep'] / t['harvel'],
                           'x harvel', t['harvel rep'] <= 1.1 * t['harvel']))
        if title.startswith('6:'):
            for name in ('batch 4cpu', 'batch --csv 4cpu'):
                checks.append(('one file, 4 CPUs: %s at most 1.0x cat 4cpu' % name.replace(' 4cpu', ''),
                               t[name] / t['cat 4cpu'], 'x cat', t[name] <= t['cat 4cpu']))
        if title.startswith('7:'):
            checks.append(('200 small files -j 4 at most 1.2x one file', t['batch 200 files'] / t['batch 1 file'],
                           'x 1 file', t['batch 200 files'] <= 1.2 * t['batch 1 file']))
        if title.startswith('3:'):
            checks.append(('800 narrow fields: at least 20x faster than mawk', t['mawk'] / t['harvel'],
                           'x faster', t['mawk'] >= 20 * t['harvel']))
    for mb, kib, _, _ in memory:
        checks.append(('peak resident memory under 8 MiB, %d MB input' % mb, kib / 1024, 'MiB',
                       kib < 8 * 1024))
    if checks:
        print()
        print('Targets')
        for what, value, unit, met in checks:
            print('  %-52s %7.2f %-9s %s' % (what, value, unit, 'met' if met else 'MISSED'))


def ensure_peers():
    """mawk and gawk are needed; ffe and the sqlite3 shell are installed
    when missing if this is root, and their rows are left out otherwise."""
    missing = [t for t in ('mawk', 'gawk', 'cut', 'cat') if shutil.which(t) is None]
    if missing and os.geteuid() != 0:
        sys.exit('missing %s: install the Debian packages mawk and gawk' % ', '.join(missing))
    packages = (['mawk', 'gawk'] if missing else []) + (['ffe'] if shutil.which('ffe') is None else []) + \
        (['sqlite3'] if shutil.which('sqlite3') is None else [])
    if packages and os.geteuid() == 0:
        subprocess.run(['apt-get', 'update'], check=True, stdout=subprocess.DEVNULL)
        if missing:
            subprocess.run(['apt-get', 'install', '-y', 'mawk', 'gawk'], check=True, stdout=subprocess.DEVNULL)
        if 'ffe' in packages:
            subprocess.run(['apt-get', 'install', '-y', 'ffe'], stdout=subprocess.DEVNULL)
        if 'sqlite3' in packages:
            subprocess.run(['apt-get', 'install', '-y', 'sqlite3'], check=True, stdout=subprocess.DEVNULL)
    if shutil.which('ffe') is None:
        print('ffe is not installed (and could not be): its row is left out', file=sys.stderr)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('--build', default='build-bench', help='build folder (Release)')
    parser.add_argument('--reps', type=int, default=5, help='repetitions of each tool')
    parser.add_argument('--quick', action='store_true',
                        help='a tenth of the data and no 1 GB run (a smoke test)')
    parser.add_argument('--workloads', default='123456789', help='which workloads to run')
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    for edition in ('AutoQuoted', 'FlagQuoted'):
        if not os.access(os.path.join(build, edition, 'harvel'), os.X_OK):
            sys.exit('no %s/%s/harvel: build it first (make bench)' % (build, edition))
    if not os.access(os.path.join(build, 'AutoQuoted', 'harvel-batch'), os.X_OK):
        sys.exit('no %s/AutoQuoted/harvel-batch: build it first (make bench)' % build)
    ensure_peers()
    scale = 0.1 if args.quick else 1.0
    results, memory, instructions = [], [], []
    folder = tempfile.mkdtemp(prefix='harvel-bench-')
    try:
        if '1' in args.workloads:
            workload1(folder, build, args.reps, scale, results)
        if '2' in args.workloads:
            workload2(folder, build, args.reps, scale, results)
        if '3' in args.workloads:
            workload3(folder, build, args.reps, scale, results)
        if '4' in args.workloads:
            workload4(folder, build, [1] if args.quick else [1, 1000], memory)
        if '5' in args.workloads:
            workload5(folder, build, instructions)
        if '6' in args.workloads:
            workload6(folder, build, args.reps, scale, results)
        if '7' in args.workloads:
            workload7(folder, build, args.reps, scale, results)
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    print_table(results, memory, instructions)
    print()
    print('All tools produced the same fields in every workload.')
    if '8' in args.workloads:
        workload8(build, args.reps, scale)
    if '9' in args.workloads:
        workload9(build, args.reps, scale)


if __name__ == '__main__':
    main()
