#!/usr/bin/env python3
"""Writes the seed inputs of the fuzz targets into fuzz/corpus/<target>/ (run again after a change;
the files are kept in the tree so a fresh clone fuzzes from the same start)."""

import io
import pathlib
import struct
import zipfile

ROOT = pathlib.Path(__file__).resolve().parent
CORPUS = ROOT / "corpus"
SAMPLE = ROOT.parent / "upgrade_tool" / "sample"


def put(target, name, data):
    folder = CORPUS / target
    folder.mkdir(parents=True, exist_ok=True)
    (folder / name).write_bytes(data if isinstance(data, bytes) else data.encode())


def hex_record(address, kind, payload):
    body = bytes([len(payload), address >> 8, address & 0xFF, kind]) + payload
    return ":" + (body + bytes([-sum(body) & 0xFF])).hex().upper() + "\n"


def intel_hex():
    end = hex_record(0, 1, b"")
    data = hex_record(0, 0, bytes(range(16))) + hex_record(16, 0, b"\xAA\x55")
    put("intel_hex", "data", data + end)
    put("intel_hex", "linear", hex_record(0, 4, b"\x00\x01") + data + end)
    put("intel_hex", "segment", hex_record(0, 2, b"\x10\x00") + data + end)
    put("intel_hex", "blanks", data.replace("\n", " \r\n\t") + end)
    put("intel_hex", "no_end", data)
    put("intel_hex", "bad_checksum", data[:-3] + "00\n" + end)


MARKER = bytes([0x5A, 0xA5, 0x6A, 0xA6, 0x8A, 0xA8])


def container(archive):
    payload = bytearray(archive)
    for i in range(0, len(payload), 7):
        payload[i] ^= 0xFF
    return MARKER + len(payload).to_bytes(3, "big") + bytes(payload)


def archive(entries):
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w") as z:
        for name, data, compress, attributes in entries:
            info = zipfile.ZipInfo(name, date_time=(2026, 12, 13, 12, 0, 0))
            info.compress_type = zipfile.ZIP_DEFLATED if compress else zipfile.ZIP_STORED
            info.external_attr = attributes
            z.writestr(info, data)
    return out.getvalue()


def package():
    ini = (SAMPLE / "config_en.ini").read_bytes()
    program = b"\x7fELF" + bytes(60)  # stands for the tool's own image
    put("package", "sample", program + container(archive([
        ("config.ini", ini, True, 0), ("skin/", b"", False, 0x10),
        ("skin\\bg.png", b"\x89PNG\r\n", False, 0x01), ("firmware.hex", b":00000001FF\n", True, 0)])))
    put("package", "escaping", container(archive([
        ("../up.txt", b"x", False, 0), ("C:\\abs.txt", b"y", False, 0),
        ("/root.txt", b"z", False, 0), ("a/..\\..\\b.txt", b"w", False, 0),
        ("./.././c", b"v", False, 0)])))
    put("package", "marker_only", MARKER + b"\x00\x00\x10")


def entry_name():
    for i, name in enumerate(["config.ini", "skin\\zh\\bg.png", "../../etc/passwd", "C:\\Windows\\x",
                              "a/./b/../c", "\\\\server\\share\\f", "..\\", "x/..", "D:../..\\e"]):
        put("entry_name", f"name{i}", name)


def elf(bits64, big, ph, sh):
    """An ELF header with `ph` program and `sh` section headers of (offset, size) placed after it."""
    order = ">" if big else "<"
    word = "Q" if bits64 else "I"
    header_size, ph_size, sh_size = (64, 56, 64) if bits64 else (52, 32, 40)
    ph_off = header_size
    sh_off = ph_off + ph_size * len(ph)
    ident = b"\x7fELF" + bytes([2 if bits64 else 1, 2 if big else 1, 1]) + bytes(9)
    head = ident + struct.pack(order + "HHI" + word + word + word + "IHHHHHH", 2, 62, 1, 0,
                               ph_off if ph else 0, sh_off if sh else 0, 0, header_size,
                               ph_size, len(ph), sh_size, len(sh), 0)
    table = b""
    for offset, size in ph:
        if bits64:
            table += struct.pack(order + "IIQQQQQQ", 1, 5, offset, 0, 0, size, size, 0x1000)
        else:
            table += struct.pack(order + "IIIIIIII", 1, offset, 0, 0, size, size, 5, 0x1000)
    for kind, offset, size in sh:
        if bits64:
            table += struct.pack(order + "IIQQQQIIQQ", 0, kind, 0, 0, offset, size, 0, 0, 1, 0)
        else:
            table += struct.pack(order + "IIIIIIIIII", 0, kind, 0, 0, offset, size, 0, 0, 1, 0)
    return head + table


def elf_image_end():
    put("elf_image_end", "elf64", elf(True, False, [(0, 0x200)], [(1, 0x200, 0x40), (8, 0x240, 0x1000)])
        + bytes(0x240) + b"appended")
    put("elf_image_end", "elf32_big", elf(False, True, [(0, 0x100)], [(1, 0x100, 0x20)]) + bytes(0x120))
    put("elf_image_end", "not_elf", b"MZ\x90\x00 plain bytes")


def ini():
    en = (SAMPLE / "config_en.ini").read_bytes()
    zh = (SAMPLE / "config_zh.ini").read_bytes()
    put("ini", "en", en)
    put("ini", "zh_utf8", zh)
    put("ini", "zh_utf8_bom", b"\xef\xbb\xbf" + zh)
    put("ini", "zh_gb18030", zh.decode("utf-8").encode("gb18030"))
    put("ini", "utf16le", b"\xff\xfe" + en.decode().encode("utf-16-le"))
    put("ini", "utf16be", b"\xfe\xff" + en.decode().encode("utf-16-be"))
    put("ini", "quotes", "[UISettings]\nISPTitle = \"quoted\"\n[Config]\nsleep=-5\n[SpecialPID]\ncount=99999\n")


def report_descriptor():
    put("report_descriptor", "config", bytes([
        0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x85, 0x04, 0x15, 0x00, 0x26, 0xFF, 0x00, 0x75, 0x08,
        0x95, 0x40, 0x09, 0x01, 0xB1, 0x02, 0x09, 0x02, 0x81, 0x02, 0xC0]))
    put("report_descriptor", "boot_keyboard", bytes([
        0x05, 0x01, 0x09, 0x06, 0xA1, 0x01, 0x05, 0x07, 0x19, 0xE0, 0x29, 0xE7, 0x15, 0x00, 0x25, 0x01,
        0x75, 0x01, 0x95, 0x08, 0x81, 0x02, 0x95, 0x01, 0x75, 0x08, 0x81, 0x01, 0x95, 0x05, 0x75, 0x01,
        0x05, 0x08, 0x19, 0x01, 0x29, 0x05, 0x91, 0x02, 0x95, 0x01, 0x75, 0x03, 0x91, 0x01, 0x95, 0x06,
        0x75, 0x08, 0x15, 0x00, 0x25, 0x65, 0x05, 0x07, 0x19, 0x00, 0x29, 0x65, 0x81, 0x00, 0xC0]))
    # Push, Pop, a long item and a 4-byte report count.
    put("report_descriptor", "push_pop_long", bytes([
        0xA4, 0x75, 0x08, 0x97, 0x10, 0x00, 0x00, 0x00, 0xB1, 0x02, 0xB4, 0xFE, 0x02, 0x10, 0xAB, 0xCD]))


TRAILER = b"\xAA\x55"


def config_decoders():
    slots = bytearray(576)
    slots[0:4] = b"\x02\x00\x04\x00"   # keyboard slot
    slots[4:8] = b"\x03\xCD\x00\x00"   # consumer slot
    slots[8:12] = b"\x05\x00\x01\x02"  # macro slot
    slots[574:576] = TRAILER
    put("config_decoders", "key_table", bytes(slots))
    colours = bytearray(576)
    for j in range(143):
        colours[4 * j: 4 * j + 4] = bytes([j if j < 123 else 0, 0xFF, j, 0x10])
    colours[574:576] = TRAILER
    put("config_decoders", "colours", bytes(colours))
    macros = bytearray(3200)
    macros[0:4] = struct.pack("<HH", 400, 0)
    macros[4:8] = b"\xFF\xFF\xFF\xFF"
    macros[400:408] = struct.pack("<HHI", 2, 0, 0)
    macros[408:416] = b"\x01\x04\x00\x00\x02\x04\x00\x00"
    macros[3198:3200] = TRAILER
    put("config_decoders", "macro_table", bytes(macros))
    settings = bytearray(64)
    settings[1:7] = b"\x01\x00\x01\x00\x02\x05"
    settings[62:64] = TRAILER
    put("config_decoders", "system_settings", bytes(settings))
    light = bytearray(64)
    light[0:12] = b"\x80\xFF\x00\x00\x00\x00\x00\x00\x01\x0F\x0F\x0F"
    light[14:16] = TRAILER
    put("config_decoders", "light_mode", bytes(light))


if __name__ == "__main__":
    for make in (intel_hex, package, entry_name, elf_image_end, ini, report_descriptor, config_decoders):
        make()
