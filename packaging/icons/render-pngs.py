#!/usr/bin/env python3
"""Renders cartolin.svg into the PNG sizes the package installs, with ImageMagick.

ImageMagick here reads no SVG, so the few shapes the icon uses (rect, path, circle) are turned
into its own drawing commands first. Run it after changing the SVG and commit the PNGs."""
import pathlib
import subprocess
import xml.etree.ElementTree as ET

HERE = pathlib.Path(__file__).resolve().parent
NS = "{http://www.w3.org/2000/svg}"


def draw_commands(svg):
    commands = []
    for element in svg:
        tag = element.tag.removeprefix(NS)
        a = element.attrib
        paint = [f"fill {a.get('fill', 'none')}", f"stroke {a.get('stroke', 'none')}",
                 f"stroke-width {a.get('stroke-width', '0')}"]
        if tag == "rect":
            x, y, w, h, r = (float(a[k]) for k in ("x", "y", "width", "height", "rx"))
            shape = f"roundrectangle {x},{y} {x + w},{y + h} {r},{r}"
        elif tag == "path":
            shape = f"path '{' '.join(a['d'].split())}'"
        elif tag == "circle":
            cx, cy, r = (float(a[k]) for k in ("cx", "cy", "r"))
            shape = f"circle {cx},{cy} {cx + r},{cy}"
        else:
            raise SystemExit(f"cartolin.svg: no drawing for <{tag}>")
        commands += ["-draw", " ".join(paint) + " " + shape]
    return commands


def main():
    svg = ET.parse(HERE / "cartolin.svg").getroot()
    size = int(svg.attrib["width"])
    for target in (48, 128, 256):
        subprocess.run(["convert", "-size", f"{size}x{size}", "xc:none", *draw_commands(svg),
                        "-resize", f"{target}x{target}", "-strip", f"PNG32:{HERE / f'cartolin-{target}.png'}"],
                       check=True)


if __name__ == "__main__":
    main()
