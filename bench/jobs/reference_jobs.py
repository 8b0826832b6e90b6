#!/usr/bin/env python3
"""One whole job of whole_job_bench, done by the Python imaging library in one process.

  /usr/bin/python3 reference_jobs.py JOB.json

The job file (written by whole_job_bench) names the input files, the geometry and the
output file. Both jobs follow the program's pipelines step by step, flips included:

  merge  every layer file loaded and normalised to its layer (padded up to its raw
         size keeping its bottom-left corner, stretched, scaled, the base set on its
         margins), the layers composed over the base at their bottom-up paste points,
         the merged picture saved as PNG;
  face   the main painting flipped onto its node's canvas; every face flipped, scaled
         and composed at the paste point, and the picture flipped back; the selected
         composition is saved as PNG.

Run it with Debian's python3 (python3-pil). It prints nothing: whole_job_bench times
the process from outside, as it times ours.
"""
import json
import sys
from decimal import ROUND_HALF_EVEN, Context, Decimal

from PIL import Image

FLIP = Image.Transpose.FLIP_TOP_BOTTOM
LANCZOS = Image.Resampling.LANCZOS
EXACT = Context(prec=28, rounding=ROUND_HALF_EVEN)


def opened(path):
    picture = Image.open(path)
    picture.load()
    return picture


def transparent(size):
    return Image.new("RGBA", size, (0, 0, 0, 0))


def grown_to(decimal_text, pixels):
    """The decimal size without its fraction when it reaches `pixels`, else `pixels`."""
    size = Decimal(decimal_text)
    return int(size) if size >= pixels else pixels


def times(pixels, scale_text):
    product = EXACT.multiply(Decimal(pixels), Decimal(scale_text))
    return int(product.to_integral_value(ROUND_HALF_EVEN))


def normalised(picture, layer, margins):
    raw = (grown_to(layer["raw"][0], picture.width), grown_to(layer["raw"][1], picture.height))
    padded = transparent(raw)
    padded.paste(picture.transpose(FLIP), (0, 0))
    picture = padded.transpose(FLIP)
    stretch = (grown_to(layer["stretch"][0], picture.width),
               grown_to(layer["stretch"][1], picture.height))
    picture = picture.resize(stretch, LANCZOS)
    scaled = (times(picture.width, layer["scale"][0]), times(picture.height, layer["scale"][1]))
    picture = picture.resize(scaled, LANCZOS)
    if margins is not None:
        left, top, right, bottom = margins
        framed = transparent((picture.width + left + right, picture.height + top + bottom))
        framed.paste(picture, (left, top))
        picture = framed
    return picture


def merge(job):
    layers = job["layers"]
    base = normalised(opened(layers[0]["file"]), layers[0], job["margins"])
    merged = transparent(base.size)
    merged.paste(base, (0, 0))
    del base
    for layer in layers[1:]:
        picture = normalised(opened(layer["file"]), layer, None)
        canvas = transparent(merged.size)
        canvas.paste(picture.transpose(FLIP), tuple(layer["point"]))
        merged = Image.alpha_composite(merged.transpose(FLIP), canvas).transpose(FLIP)
    merged.save(job["out"], "PNG")


def face(job):
    main = opened(job["main"]).transpose(FLIP)
    node_w, node_h = job["node"]
    painting = transparent((grown_to(node_w, main.width), grown_to(node_h, main.height)))
    painting.paste(main, (0, 0))
    scale_x, scale_y = job["scale"]
    selected = None
    for i, path in enumerate(job["faces"]):
        picture = opened(path).transpose(FLIP)
        picture = picture.resize((times(picture.width, scale_x), times(picture.height, scale_y)),
                                 LANCZOS)
        canvas = transparent(painting.size)
        canvas.paste(picture, tuple(job["point"]))
        composed = Image.alpha_composite(painting.copy(), canvas).transpose(FLIP)
        if i == job["selected"]:
            selected = composed
    selected.save(job["out"], "PNG")


def main(argv):
    if len(argv) != 1:
        sys.exit(__doc__)
    with open(argv[0], encoding="utf-8") as f:
        job = json.load(f)
    {"merge": merge, "face": face}[job["kind"]](job)


if __name__ == "__main__":
    main(sys.argv[1:])
