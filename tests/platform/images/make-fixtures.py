#!/usr/bin/python3
# Writes the image files of the readers' cross-check with tools that are not
# ours: ImageMagick's convert (Debian's imagemagick) and Pillow (Debian's
# python3-pil). Each file NAME gets NAME.rgba beside it: its pixels as the
# tool reads them back, 8-bit R, G, B, A, rows from the top. The two tools'
# readings of each file are compared; a file they read differently is left
# out. Run from anywhere: ./make-fixtures.py (writes into its own folder).
# The files and their list (fixtures.txt) are committed; the tests need
# neither tool.
import io
import os
import subprocess
import sys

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

listing = []
for name, data, fmt, tolerance in cases:
    by_magick = read_magick(data, fmt)
    if name in PILLOW_ONLY:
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
