#!/usr/bin/env bash
# Rebuilds the seed corpora of the fuzz targets (tests/fuzz/corpus/<target>/),
# following the input layouts described at the top of each target. Inputs a
# fuzzing run found (crash-*, named by their hash) are kept as they are.
set -eu
cd "$(dirname "$0")"
python3 - <<'PY'
import os, struct, zlib, subprocess

def put(target, name, data):
    os.makedirs(f"corpus/{target}", exist_ok=True)
    if isinstance(data, str):
        data = data.encode()
    with open(f"corpus/{target}/{name}", "wb") as f:
        f.write(data)

# --- fuzz_numbers: the text itself -----------------------------------------
numbers = {
    "plain": "0.5609", "exp": "3.2e-07", "below_range": "1e-400", "below_range2": "2.5e-350",
    "normal_tiny": "9e-301", "smallest_normal": "2.2250738585072014e-308",
    "subnormal": "4.9406564584124654e-324", "largest": "1.7976931348623157e308",
    "overflow": "1e309", "nan": "NaN", "neg_inf": "-Inf", "infinity": "infinity",
    "blanks": " \t0.001\r\n", "pos_decimal": "51058450.0", "pos_exp": "5.105845e7",
    "int_max": "2147483647", "int_min": "-2147483648", "int_over": "2147483648",
    "pos_plus_exp": "+1e+05", "half": "12.5", "negative": "-500", "zeros": "0.000",
    "point_first": ".5", "point_last": "5.", "upper_e": "1E-3", "digits15": "123456789012345",
    "digits16": "0.1234567890123456", "e22": "9e22", "hex": "0x1p3", "comma": "1,5",
    "empty": "", "plus": "+0.5", "lead_zero": "00.5", "zero_below": "0e-400", "neg_zero": "-0",
    "long_whole": "1.0000000000000000000000e9", "na": "NA", "dot": ".",
}
for name, text in numbers.items():
    put("fuzz_numbers", name, text)

def gz(data, name=None, level=6):
    c = zlib.compressobj(level, zlib.DEFLATED, 31)
    out = c.compress(data) + c.flush()
    if name:  # FNAME, as the gzip tool writes it
        out = out[:3] + bytes([out[3] | 8]) + out[4:10] + name + b"\0" + out[10:]
    return out

# --- fuzz_reader: three 32-bit argument sets, then the file -----------------
SEP = {"tab": 0, "space": 1, "comma": 2, "colons": 3, "whitespace": 4, "semicolon": 5,
       "ab": 6, "empty": 7}
NAME = {"POS": 0, "P": 1, "CHR": 2, "ABSENT": 3}
MISSING = {"NA": 0, "": 1, ".": 2, "-": 3}
INLIMIT = {0.001: 0, 1.0: 1, 1e-8: 2, 0.05: 3, 1e-300: 4, 2.0: 5, 0.5: 6, 1e-5: 7}
BLOCK = {64: 0, 65: 1, 100: 2, 127: 3, 128: 4, 200: 5, 256: 6, 333: 7, 512: 8, 999: 9,
         1024: 10, 2048: 11, 4096: 12, 4095: 13, 3000: 14}
MAXLINE = {1: 0, 8: 1, 40: 2, 100: 3, 300: 4, 1000: 5, 4096: 6, "default": 7}

def rset(sep="tab", header=False, header_size=1, log10p=False, cols=(2, 3, 1), names=None,
         missing="NA", inlimit=0.001, block=64, maxline="default"):
    w = SEP[sep] | header << 3 | ((header_size - 1) % 4) << 4 | log10p << 6
    w |= (cols[0] - 1) << 7 | (cols[1] - 1) << 9 | (cols[2] - 1) << 11
    if names:
        w |= 1 << 13 | NAME[names[0]] << 14 | NAME[names[1]] << 16 | NAME[names[2]] << 18
    w |= MISSING[missing] << 20 | INLIMIT[inlimit] << 22 | BLOCK[block] << 25
    w |= MAXLINE[maxline] << 29
    return struct.pack("<I", w)

tsv = ("CHR\tPOS\tP\n1\t100\t1e-5\n1\t200\t0.5\n1\t300\tNA\n1\t400\t2e-9\n2\t50\t1e-400\n"
       "2\t60\t.\n2\t3000000000\t1e-6\n2\t70\t1e-6\t9\n3\t51058450.0\t3e-4\n3\n1\t500\t1e-7\n")
put("fuzz_reader", "tsv_header",
    rset(header=True) + rset(block=100, maxline=40) + rset(header=True, names=("POS", "P", "CHR"))
    + tsv.encode())
put("fuzz_reader", "tsv_no_header", rset() + rset(block=65) + rset(missing=".") + tsv[12:].encode())
csv = "chr,pos,p\r\n1,10,1e-3\r\n1,20,1e-4\r\n\r\n1,30,5e-324\r\nX,5,0.0001"
put("fuzz_reader", "csv_crlf",
    rset(sep="comma", header=True, names=("POS", "P", "CHR"), block=64)
    + rset(sep="comma", header=True, inlimit=1.0) + rset(sep="comma", inlimit=1e-300) + csv.encode())
aligned = ("#CHROM  GENPOS   LOG10P\n  1   1000   7.5  \n  1   2000   -1\n\t1\t3000\tinf\n"
           "  2   4000   3\n  2   NA   12\n")
put("fuzz_reader", "whitespace_log10p",
    rset(sep="whitespace", header=True, log10p=True, cols=(2, 3, 1))
    + rset(sep="whitespace", header=True, log10p=True, names=("ABSENT", "P", "CHR"))
    + rset(sep="whitespace", log10p=True, inlimit=1e-8, block=128) + aligned.encode())
colons = "a::b::c\n1::10::1e-9\n1::::1e-9\n1::30::1e-9::x\n"
put("fuzz_reader", "multichar",
    rset(sep="colons", header=True) + rset(sep="ab", block=200) + rset(sep="empty", cols=(1, 1, 1))
    + colons.encode())
put("fuzz_reader", "header_lines",
    rset(header=True, header_size=3) + rset(header=True, header_size=4) + rset(header=True)
    + b"## meta\n## meta 2\nCHR\tPOS\tP\n1\t1\t1e-4\n")
put("fuzz_reader", "bom_utf8", rset() + rset(block=64) + rset(header=True)
    + b"\xef\xbb\xbf1\t10\t1e-5\n1\t20\t1e-6\n")
put("fuzz_reader", "utf16le", rset() + rset(block=64) + rset(block=127)
    + "\ufeff1\t10\t1e-5\r\n2\t20\t1e-6\r\n".encode("utf-16-le"))
long_row = "1\t10\t1e-5\n" + "1\t" + "9" * 150 + "\t1e-5\n" + "1\t30\t1e-5\n"
put("fuzz_reader", "long_line", rset(maxline=100) + rset(maxline=1) + rset(maxline=300, block=64)
    + long_row.encode())
put("fuzz_reader", "gzip_text", rset() + rset(block=64) + rset(header=True)
    + gz(b"1\t10\t1e-5\n1\t20\t1e-6\n2\t30\t1e-9\n"))
rows = "".join(f"{1 + i // 40}\t{1000 + 37 * i}\t{(i % 13 + 1) * 10 ** -(i % 11)}\n" for i in range(120))
put("fuzz_reader", "many_rows", rset(block=64) + rset(block=333, inlimit=0.05)
    + rset(block=4095, log10p=True, inlimit=1e-5) + rows.encode())

# --- fuzz_source: sizes, mode, then the stream or the build options ----------
def sizes(read=0, slot=0, slots=0, cap=3, mode=0):
    return bytes([read, slot, slots, cap, mode])

def bgzf(data):
    c = zlib.compressobj(6, zlib.DEFLATED, -15)
    body = c.compress(data) + c.flush()
    head = struct.pack("<4BI2BH2BHH", 0x1F, 0x8B, 8, 4, 0, 0, 0xFF, 6, 66, 67, 2,
                       18 + len(body) + 8 - 1)
    return head + body + struct.pack("<II", zlib.crc32(data), len(data))

def zst(data, *args):
    return subprocess.run(["zstd", "-q", "-c", *args], input=data, capture_output=True,
                          check=True).stdout

text = b"".join(b"1\t%d\t%.3g\n" % (100 * i, 10 ** -(i % 9)) for i in range(60))
put("fuzz_source", "gzip", sizes(read=3, slot=2, slots=1) + gz(text, b"in.tsv"))
put("fuzz_source", "gzip_members", sizes(read=0, slot=0, slots=2, cap=0)
    + gz(text[:100]) + gz(b"") + gz(text[100:300], level=1) + gz(text[300:], level=9))
put("fuzz_source", "bgzip", sizes(read=4, slot=3, slots=3)
    + bgzf(text[:400]) + bgzf(text[400:]) + bgzf(b""))
put("fuzz_source", "zstd", sizes(read=2, slot=1, slots=0) + zst(text, "--check"))
put("fuzz_source", "zstd_frames", sizes(read=1, slot=0, slots=1, cap=1)
    + zst(text[:200]) + zst(b"") + zst(text[200:], "--no-check", "--no-content-size"))
put("fuzz_source", "zstd_skippable", sizes(read=5, slot=4) + zst(text[:50])
    + b"\x50\x2a\x4d\x18\x04\x00\x00\x00skip" + zst(text[50:]))
put("fuzz_source", "gzip_cut", sizes(read=3, slot=3) + gz(text)[:-5])
put("fuzz_source", "gzip_trailing", sizes(read=3, slot=3) + gz(text) + b"\0\0")
put("fuzz_source", "zstd_cut", sizes(read=3, slot=3) + zst(text)[:-3])
put("fuzz_source", "plain", sizes(read=1, slot=1) + text[:200])
put("fuzz_source", "build_gzip", sizes(read=3, slot=2, mode=1) + bytes([0x43, 0x0f, 0, 0, 0])
    + text[:300])
put("fuzz_source", "build_bgzip", sizes(read=2, slot=1, mode=2) + bytes([0x82, 0, 0, 0, 0])
    + text[:300])
put("fuzz_source", "build_zstd", sizes(read=1, slot=3, mode=3) + bytes([0x42, 0x03, 0, 0, 0])
    + text[:300])
put("fuzz_source", "build_gzip_damaged", sizes(read=3, slot=2, mode=1)
    + bytes([0x01, 0x00, 0x3b, 0x40, 0x00]) + text[:300])

# --- fuzz_scan: two setting bytes, a split byte, marker records ---------------
def setting(dots=3, shrink=2, peak=1, inlimit=1):
    return bytes([dots | shrink << 3 | peak << 5, inlimit])

def step(d):  # a signed 16-bit step
    return bytes([1]) + struct.pack("<h", d)

def absolute(p):
    return bytes([2]) + struct.pack("<I", p & 0xffffffff)

def strength(v):
    return bytes([min(199, int(v * 10))])

def tower(n=40, height=30.0, spacing=100):
    out = b""
    for i in range(n):
        h = max(2.0 + (i * 7 % 5) / 2, height - abs(i - n // 2) * height / 8)
        out += step(spacing) + strength(h)
    return out

put("fuzz_scan", "tower", setting() + b"\0" + tower())
put("fuzz_scan", "tower_corners", setting(dots=0, shrink=0, peak=0, inlimit=3) + b"\0" + tower(60))
put("fuzz_scan", "top_of_range", setting(dots=3, shrink=3) + b"\0" + absolute(0x7fffff00)
    + strength(3) + tower(30, spacing=9))
put("fuzz_scan", "wrapping", setting(peak=2) + b"\0" + absolute(0x7ffffff0) + strength(2)
    + b"".join(bytes([8 << 2]) + strength(10 + i % 7) for i in range(20)))
put("fuzz_scan", "nan_inf_negative_strengths", setting(dots=1, shrink=1, peak=0) + b"\0" + tower(20)
    + b"\x04\xc8\x04\xc9\x04\xca\x04\xcb\x09\x04\xcc\x04\xcd\x40\x04\xcf" + tower(20))
put("fuzz_scan", "repeated_unsorted", setting(dots=2) + b"\0"
    + b"".join(bytes([0 if i % 3 else 3 | (i % 5) << 2]) + strength(5 + i % 9) for i in range(80)))
put("fuzz_scan", "two_batches", setting() + bytes([30]) + tower(30) + tower(50, height=15))
# Over 8192 background markers: the background level is found from a sample.
put("fuzz_scan", "sampled_background", setting(peak=1, inlimit=1) + b"\0"
    + bytes([0x14, 20, 0x28, 35, 0x10, 41, 0x20, 28]) + b"\xff\x03\xff" + b"\xff\x3f\xff"
    + tower(30))
PY
