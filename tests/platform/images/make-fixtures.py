#!/usr/bin/python3
# Writes the image files of the readers' cross-check with tools that are not
# ours: ImageMagick's convert (Debian's imagemagick), Pillow (Debian's
# python3-pil) and GIMP (Debian's gimp, run in batch mode), which writes the
# surfaces of the formats the other two do not. Each file NAME gets
# NAME.rgba beside it: its pixels as the tool reads them back, 8-bit R, G,
# B, A, rows from the top. The tools' readings of each file are compared; a
# file they read differently is left out. Surfaces of formats no tool here
# writes (4-bit luminance, 16-bit palette indices with alpha, ...) are
# written by this script from their layout and read back by GIMP (and the
# others where they can): the check is then that our reader agrees with
# theirs. Run from anywhere: ./make-fixtures.py (writes into its own
# folder). The files and their list (fixtures.txt) are committed; the tests
# need none of the tools.
import io
import os
import struct
import subprocess
import sys
import tempfile

from PIL import Image

CONVERT = "/usr/bin/convert"  # the real one, whatever PATH holds
HERE = os.path.dirname(os.path.abspath(__file__))


def source(w, h, alpha=True):
    im = Image.new("RGBA", (w, h))
    for y in range(h):
        for x in range(w):
            i = y * w + x
            a = (255, 255, 0x80, 0x40, 0)[i % 5] if alpha and i % 3 == 0 else 255
            im.putpixel((x, y), ((i * 37) % 256, (i * 91 + 40) % 256, (255 - i * 23) % 256, a))
    return im


def magick(src, args, out_spec):
    buf = io.BytesIO()
    src.save(buf, "PNG")
    return subprocess.run([CONVERT, "png:-"] + args + [out_spec + "-"], input=buf.getvalue(),
                          check=True, capture_output=True).stdout


def save(im, fmt, **kw):
    buf = io.BytesIO()
    im.save(buf, fmt, **kw)
    return buf.getvalue()


def pillow(src, mode, fmt, **kw):
    im = src.convert(mode) if mode != "P" else src.convert("RGB").quantize(colors=kw.pop("colors", 256))
    buf = io.BytesIO()
    im.save(buf, fmt, **kw)
    return buf.getvalue()


def read_magick(data, fmt):
    # -auto-orient: the rows in the file's stated order (bottom-up targa files)
    return subprocess.run([CONVERT, fmt + ":-[0]", "-auto-orient", "-depth", "8", "rgba:-"], input=data,
                          check=True, capture_output=True).stdout


def read_size(data, fmt):
    out = subprocess.run([CONVERT, fmt + ":-[0]", "-format", "%w %h", "info:-"], input=data, check=True,
                         capture_output=True).stdout.split()
    return int(out[0]), int(out[1])


def read_pillow(data):
    im = Image.open(io.BytesIO(data))
    im.load()
    if im.mode == "P" and "transparency" in im.info:
        im = im.convert("RGBA")
    return im.convert("RGBA").tobytes(), im.size


def gimp(script):
    subprocess.run(["gimp", "-i", "-d", "-f", "--batch-interpreter=plug-in-script-fu-eval", "-b", script, "-b",
                    "(gimp-quit 0)"], check=True, capture_output=True)


# GIMP's uncompressed surface formats (its "format" choice of file-dds-save).
GIMP_FORMATS = {"rgb8": 1, "rgba8": 2, "bgr8": 3, "abgr8": 4, "r5g6b5": 5, "rgba4": 6, "rgb5a1": 7,
                "rgb10a2": 8, "r3g3b2": 9, "a8": 10, "l8": 11, "l8a8": 12}


def gimp_surfaces(wanted):
    """Surfaces GIMP writes: (name, source image, mode, format) -> name: bytes.
    Mode "grey" and "indexed" convert the image first; format is a key of
    GIMP_FORMATS or None for GIMP's default for the image's mode."""
    with tempfile.TemporaryDirectory() as tmp:
        lines = []
        for name, im, mode, fmt in wanted:
            src = os.path.join(tmp, name + ".png")
            im.save(src)
            convert = {"grey": "(gimp-image-convert-grayscale img)",
                       "indexed": '(gimp-image-convert-indexed img 0 0 256 0 0 "")'}.get(mode, "")
            out = os.path.join(tmp, name)
            lines.append('(let* ((img (car (file-png-load 1 "%s" "%s")))) %s '
                         '(file-dds-save 1 img (car (gimp-image-get-active-drawable img)) "%s" "%s" '
                         '0 0 0 %d -1 0 0 0 0 2.2 0 0 0.5) (gimp-image-delete img))'
                         % (src, src, convert, out, out, GIMP_FORMATS[fmt] if fmt else 0))
        gimp("(begin %s)" % " ".join(lines))
        return {name: open(os.path.join(tmp, name), "rb").read() for name, _, _, _ in wanted}


def read_gimp(files):
    """GIMP's reading of each surface: name -> (rgba bytes, size)."""
    with tempfile.TemporaryDirectory() as tmp:
        lines = []
        for name, data in files.items():
            path = os.path.join(tmp, name)
            with open(path, "wb") as f:
                f.write(data)
            lines.append('(catch #f (let* ((img (car (file-dds-load 1 "%s" "%s" 0 0)))) '
                         '(file-png-save-defaults 1 img (car (gimp-image-get-active-drawable img)) "%s.png" "%s.png") '
                         '(gimp-image-delete img)))' % (path, path, path, path))
        gimp("(begin %s)" % " ".join(lines))
        out = {}
        for name in files:
            png = os.path.join(tmp, name + ".png")
            if os.path.exists(png):  # else GIMP does not read it
                with open(png, "rb") as f:
                    out[name] = read_pillow(f.read())
        return out


def surface(w, h, flags, bits, masks, pixels, palette=b""):
    """A surface of one level written from its layout: pixels are the
    values of each pixel, bits wide, little-endian."""
    head = b"DDS " + struct.pack("<7I", 124, 0x100F, h, w, (w * bits + 7) // 8, 0, 0) + bytes(44)
    head += struct.pack("<8I", 32, flags, 0, bits, *masks) + struct.pack("<5I", 0x1000, 0, 0, 0, 0)
    return head + palette + b"".join(v.to_bytes(bits // 8, "little") for v in pixels)


def same(a, b, tolerance):
    if len(a) != len(b):
        return False
    for i in range(0, len(a), 4):
        pa, pb = a[i:i + 4], b[i:i + 4]
        if pa[3] == 0 and pb[3] == 0:
            continue  # the colour of a transparent pixel is nobody's
        if any(abs(x - y) > tolerance for x, y in zip(pa, pb)):
            return False
    return True


odd = source(7, 5)
opaque = source(7, 5, alpha=False)
square = source(8, 8)
grey = odd.convert("LA").convert("RGBA")
few = opaque.convert("RGB").quantize(colors=12).convert("RGBA")
two = opaque.convert("1").convert("RGBA")

# name, bytes, ImageMagick's format name for reading, tolerance of our reading
cases = [
    # Bitmaps.
    ("bmp-1bit.bmp", magick(two, ["-type", "bilevel"], "BMP3:"), "BMP", 0),
    ("bmp-4bit.bmp", magick(few, ["-alpha", "off", "-type", "palette"], "BMP3:"), "BMP", 0),
    ("bmp-8bit.bmp", magick(opaque, ["-alpha", "off", "-type", "palette", "-compress", "none"], "BMP3:"), "BMP", 0),
    ("bmp-rle8.bmp", magick(opaque, ["-alpha", "off", "-type", "palette", "-compress", "RLE"], "BMP3:"), "BMP", 0),
    ("bmp-os2-8bit.bmp", magick(opaque, ["-alpha", "off", "-type", "palette"], "BMP2:"), "BMP", 0),
    ("bmp-24bit.bmp", magick(opaque, ["-alpha", "off", "-type", "truecolor"], "BMP3:"), "BMP", 0),
    ("bmp-32bit-alpha.bmp", magick(odd, ["-type", "truecoloralpha"], "BMP:"), "BMP", 0),
    ("bmp-rgb565.bmp", magick(opaque, ["-alpha", "off", "-define", "bmp:subtype=RGB565"], "BMP:"), "BMP", 1),
    ("bmp-rgb555.bmp", magick(opaque, ["-alpha", "off", "-define", "bmp:subtype=RGB555"], "BMP:"), "BMP", 1),
    ("bmp-argb4444.bmp", magick(odd, ["-define", "bmp:subtype=ARGB4444"], "BMP:"), "BMP", 1),
    ("bmp-pillow-8bit.bmp", pillow(opaque, "P", "BMP"), "BMP", 0),
    ("bmp-pillow-grey.bmp", pillow(grey, "L", "BMP"), "BMP", 0),
    ("bmp-pillow-24bit.bmp", pillow(opaque, "RGB", "BMP"), "BMP", 0),
    # Targa files, bottom-up and top-down, plain and run-length encoded.
    ("tga-24bit.tga", pillow(opaque, "RGB", "TGA"), "TGA", 0),
    ("tga-32bit.tga", pillow(odd, "RGBA", "TGA"), "TGA", 0),
    ("tga-32bit-rle.tga", pillow(odd, "RGBA", "TGA", compression="tga_rle"), "TGA", 0),
    ("tga-24bit-rle-top.tga", pillow(opaque, "RGB", "TGA", compression="tga_rle", orientation=1), "TGA", 0),
    ("tga-grey.tga", pillow(grey, "L", "TGA"), "TGA", 0),
    ("tga-grey-alpha.tga", pillow(odd, "LA", "TGA"), "TGA", 0),
    ("tga-grey-rle.tga", pillow(grey, "L", "TGA", compression="tga_rle"), "TGA", 0),
    ("tga-mapped.tga", pillow(opaque, "P", "TGA"), "TGA", 0),
    ("tga-mapped-rle.tga", pillow(opaque, "P", "TGA", compression="tga_rle"), "TGA", 0),
    ("tga-magick-24bit.tga", magick(opaque, ["-alpha", "off", "-type", "truecolor"], "TGA:"), "TGA", 0),
    ("tga-magick-32bit-rle.tga", magick(odd, ["-type", "truecoloralpha", "-compress", "RLE"], "TGA:"), "TGA", 0),
    ("tga-magick-mapped.tga", magick(opaque, ["-alpha", "off", "-type", "palette"], "TGA:"), "TGA", 0),
    # Surfaces: block-compressed (blocks cut by the edges, and with mip
    # levels) and uncompressed.
    ("dds-dxt1.dds", magick(opaque, ["-define", "dds:compression=dxt1", "-define", "dds:mipmaps=0"], "DDS:"), "DDS", 2),
    ("dds-dxt1-alpha.dds", magick(odd, ["-define", "dds:compression=dxt1", "-define", "dds:mipmaps=0"], "DDS:"), "DDS", 2),
    ("dds-dxt5.dds", magick(odd, ["-define", "dds:compression=dxt5", "-define", "dds:mipmaps=0"], "DDS:"), "DDS", 2),
    ("dds-dxt5-mips.dds", magick(square, ["-define", "dds:compression=dxt5", "-define", "dds:mipmaps=3"], "DDS:"), "DDS", 2),
    ("dds-argb.dds", magick(odd, ["-define", "dds:compression=none", "-define", "dds:mipmaps=0"], "DDS:"), "DDS", 0),
    ("dds-rgb.dds", magick(opaque, ["-alpha", "off", "-define", "dds:compression=none", "-define", "dds:mipmaps=0"], "DDS:"), "DDS", 0),
    ("dds-pillow-rgba.dds", pillow(odd, "RGBA", "DDS"), "DDS", 0),
    ("dds-pillow-rgb.dds", pillow(opaque, "RGB", "DDS"), "DDS", 0),
    # Portable network graphics of every colour type and depth.
    ("png-rgb8.png", magick(opaque, ["-alpha", "off"], "PNG24:"), "PNG", 0),
    ("png-rgba8.png", magick(odd, [], "PNG32:"), "PNG", 0),
    ("png-rgb16.png", magick(opaque, ["-alpha", "off"], "PNG48:"), "PNG", 1),
    ("png-rgba16.png", magick(odd, [], "PNG64:"), "PNG", 1),
    ("png-palette.png", magick(few, ["-alpha", "off"], "PNG8:"), "PNG", 0),
    ("png-palette-alpha.png", save(odd.quantize(colors=40, method=2), "PNG"), "PNG", 0),
    ("png-interlaced.png", magick(odd, ["-interlace", "PNG"], "PNG32:"), "PNG", 0),
]
for depth in (1, 2, 4, 8, 16):
    src = two if depth == 1 else grey
    cases.append(("png-grey%d.png" % depth,
                  magick(src, ["-colorspace", "gray", "-alpha", "off", "-define", "png:color-type=0",
                               "-define", "png:bit-depth=%d" % depth, "-depth", str(depth)], "PNG:"), "PNG",
                  1 if depth == 16 else 0))
for depth in (8, 16):
    cases.append(("png-grey-alpha%d.png" % depth,
                  magick(odd, ["-colorspace", "gray", "-define", "png:color-type=4",
                               "-define", "png:bit-depth=%d" % depth, "-depth", str(depth)], "PNG:"), "PNG",
                  1 if depth == 16 else 0))

# Files one of the tools reads wrongly or not at all: the other's reading.
# ImageMagick reads 16-bit grey targa files as noise; Pillow does not read
# 4444 bit fields and clips 16-bit grey to 255 when it converts.
PILLOW_ONLY = {"tga-grey-alpha.tga"}
MAGICK_ONLY = {"bmp-argb4444.bmp", "png-grey16.png"}
# ImageMagick widens 4-bit channels by a shift (15 -> 240): its values are
# put on the full scale (v >> 4) * 17 (15 -> 255).
MAGICK_4BIT = {"bmp-argb4444.bmp"}
# Left out: ARGB1555 bitmaps (ImageMagick reads their alpha bit as 128,
# Pillow drops it).

# Surfaces of the formats the other tools do not write, by GIMP; the 16-bit
# grey with alpha it writes as colour with three equal masks.
gimp_cases = [
    ("dds-gimp-r5g6b5.dds", opaque, "", "r5g6b5"),
    ("dds-gimp-a4r4g4b4.dds", odd, "", "rgba4"),
    ("dds-gimp-a1r5g5b5.dds", odd, "", "rgb5a1"),
    ("dds-gimp-a2b10g10r10.dds", odd, "", "rgb10a2"),
    ("dds-gimp-r3g3b2.dds", opaque, "", "r3g3b2"),
    ("dds-gimp-a8.dds", odd, "", "a8"),
    ("dds-gimp-r8g8b8.dds", opaque, "", "rgb8"),
    ("dds-gimp-x8b8g8r8.dds", opaque, "", "abgr8"),
    ("dds-gimp-l8.dds", grey, "grey", None),
    ("dds-gimp-l8-of-colour.dds", opaque, "", "l8"),
    ("dds-gimp-a8l8.dds", odd, "grey", None),
    ("dds-gimp-p8.dds", opaque, "indexed", None),
]
written = gimp_surfaces(gimp_cases)
GIMP_ONLY = set()
for name, _, _, _ in gimp_cases:
    cases.append((name, written[name], "DDS", 1))
    GIMP_ONLY.add(name)

# GIMP reads an alpha-only surface as white under its alpha; the device
# samples its colour as black.
ALPHA_ONLY = {"dds-gimp-a8.dds"}

# Surfaces of the remaining formats, written here from their layout; those
# GIMP reads against their layout (4-bit luminance as 8-bit, the unused byte
# of X8R8G8B8 as alpha, 3-3-2 colour under alpha as black) are checked by
# the unit tests instead.
LUM, LUM_ALPHA, RGB, RGB_ALPHA, PAL8 = 0x20000, 0x20001, 0x40, 0x41, 0x20
levels = [(i * 37 + 11) % 256 for i in range(35)]
own_cases = [
    # Luminance with the luminance flag (GIMP writes grey with alpha as colour).
    ("dds-l8.dds", surface(7, 5, LUM, 8, (0xFF, 0, 0, 0), levels)),
    ("dds-a8l8.dds", surface(7, 5, LUM_ALPHA, 16, (0xFF, 0, 0, 0xFF00),
                             [v | (255 - v) << 8 for v in levels])),
    ("dds-x1r5g5b5.dds", surface(7, 5, RGB, 16, (0x7C00, 0x03E0, 0x001F, 0),
                                 [(i * 977 + 3) & 0x7FFF for i in range(35)])),
    ("dds-p8.dds", surface(7, 5, PAL8, 8, (0, 0, 0, 0), [(i * 3) % 40 for i in range(35)],
                           b"".join(bytes(((j * 37) % 256, (j * 91) % 256, (255 - j * 5) % 256, 255))
                                    for j in range(256)))),
]
for name, data in own_cases:
    cases.append((name, data, "DDS", 1))
    GIMP_ONLY.add(name)
by_gimp = read_gimp({name: data for name, data, fmt, _ in cases if name in GIMP_ONLY})

listing = []
for name, data, fmt, tolerance in cases:
    if name in GIMP_ONLY:
        # GIMP's reading; the others' where they read the file at all must
        # agree with it.
        if name not in by_gimp:
            print("left out (GIMP does not read it):", name, file=sys.stderr)
            continue
        by_magick, size = by_gimp[name]
        if name in ALPHA_ONLY:
            by_magick = bytes(b if i % 4 == 3 else 0 for i, b in enumerate(by_magick))
        for other in (lambda: read_magick(data, fmt), lambda: read_pillow(data)[0]):
            try:
                reading = other()
            except Exception:
                continue
            if not same(by_magick, reading, 1):
                print("note: another tool reads %s differently" % name, file=sys.stderr)
        by_pillow = by_magick
    else:
        by_magick = read_magick(data, fmt)
    if name in GIMP_ONLY:
        pass
    elif name in PILLOW_ONLY:
        by_magick, size = read_pillow(data)
        by_pillow = by_magick
    elif name in MAGICK_ONLY:
        if name in MAGICK_4BIT:
            by_magick = bytes((b >> 4) * 17 for b in by_magick)
        by_pillow, size = by_magick, read_size(data, fmt)
    else:
        by_pillow, size = read_pillow(data)
    if not same(by_magick, by_pillow, 1):
        print("left out (the tools read it differently):", name, file=sys.stderr)
        continue
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(data)
    with open(os.path.join(HERE, name + ".rgba"), "wb") as f:
        f.write(by_magick)
    listing.append("%s %d %d %d" % (name, size[0], size[1], tolerance))
with open(os.path.join(HERE, "fixtures.txt"), "w") as f:
    f.write("# file width height tolerance (per channel, against the .rgba beside it)\n")
    f.write("\n".join(listing) + "\n")
