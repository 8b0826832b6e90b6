#!/usr/bin/env python3
"""The steps of an export that the Python imaging library can do, on the pictures the
export decoded, each step timed inside this process.

  /usr/bin/python3 reference_export.py JOBS.json OUT_DIR RESULT.json

JOBS.json (written by export_bench) lists paintings; each names its decoded pictures
(upright PNG files) and its geometry. For each painting, as the export does it:

  merge  the layers normalised (padded, stretched, scaled, the base on its margins:
         "normalise") and composed over the base ("compose");
  main   the main painting laid at the bottom-left of its node's canvas ("compose");
  then the whole picture saved as PNG ("write"); with faces, the whole picture on its
  node's canvas ("splice"), every face composed onto it at its paste point
  ("splice") and saved ("write").

Loading the input files is not timed (the export decodes textures instead). The
step functions are those of bench/jobs/reference_jobs.py. RESULT.json gets the
seconds of each step.
"""
import json
import os
import sys
import time

from PIL import Image

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "jobs"))
import reference_jobs as ref  # noqa: E402

FLIP = ref.FLIP


def main(argv):
    if len(argv) != 3:
        sys.exit(__doc__)
    jobs_file, out_root, result_file = argv
    with open(jobs_file, encoding="utf-8") as f:
        jobs = json.load(f)
    totals = {"normalise": 0.0, "compose": 0.0, "splice": 0.0, "write": 0.0}

    def timed(step, fn):
        start = time.perf_counter()
        value = fn()
        totals[step] += time.perf_counter() - start
        return value

    for job in jobs:
        out = os.path.join(out_root, job["name"])
        os.makedirs(out, exist_ok=True)
        if job["kind"] == "merge":
            layers = job["layers"]
            inputs = [ref.opened(layer["file"]) for layer in layers]
            base = timed("normalise", lambda: ref.normalised(inputs[0], layers[0], job["margins"]))
            merged = timed("compose", lambda: ref.transparent(base.size))
            timed("compose", lambda: merged.paste(base, (0, 0)))
            del base
            for layer, picture in zip(layers[1:], inputs[1:]):
                normal = timed("normalise", lambda: ref.normalised(picture, layer, None))

                def lay(normal=normal, layer=layer):
                    canvas = ref.transparent(merged.size)
                    canvas.paste(normal.transpose(FLIP), tuple(layer["point"]))
                    return Image.alpha_composite(merged.transpose(FLIP), canvas).transpose(FLIP)

                merged = timed("compose", lay)
            whole = merged
        else:
            main_picture = ref.opened(job["main"])

            def place():
                node_w, node_h = job["node"]
                painting = ref.transparent((max(node_w, main_picture.width),
                                            max(node_h, main_picture.height)))
                painting.paste(main_picture.transpose(FLIP), (0, 0))
                return painting

            painting = timed("compose", place)
            whole = timed("compose", lambda: painting.transpose(FLIP))
        timed("write", lambda: whole.save(os.path.join(out, "whole.png"), "PNG"))
        if "faces" not in job:
            continue
        faces = [ref.opened(f).transpose(FLIP) for f in job["faces"]]
        if job["kind"] == "merge":
            def canvas_of():
                node_w, node_h = job["node"]
                painting = ref.transparent((max(node_w, whole.width), max(node_h, whole.height)))
                painting.paste(whole.transpose(FLIP), (0, 0))
                return painting

            painting = timed("splice", canvas_of)
        for i, face in enumerate(faces):
            def splice(face=face):
                canvas = ref.transparent(painting.size)
                canvas.paste(face, tuple(job["point"]))
                return Image.alpha_composite(painting, canvas).transpose(FLIP)

            composed = timed("splice", splice)
            timed("write", lambda: composed.save(os.path.join(out, "face%d.png" % i), "PNG"))
    with open(result_file, "w", encoding="utf-8") as f:
        json.dump({"steps": totals}, f)


if __name__ == "__main__":
    main(sys.argv[1:])
