"""CSV tables and the JSON document of a result, written like `korva run --csv/--json`.

The engine's own writers are used when the extension carries them. Otherwise the PYTHON
FALLBACK below writes the same table files from the package's arrays; it is a stand-in until the
engine's writers are built into the extension and may differ from them in column names and
number formatting.
"""

from __future__ import annotations

import json
import os
from typing import List

from . import _korva


def write_csv(result, directory) -> List[str]:
    directory = os.fspath(directory)
    os.makedirs(directory, exist_ok=True)
    if hasattr(_korva, "csv_tables"):
        tables = _korva.csv_tables(result._raw)
    else:
        tables = _fallback_csv_tables(result)
    paths = []
    for name, text in tables:
        path = os.path.join(directory, name)
        with open(path, "w", encoding="utf-8", newline="\n") as f:
            f.write(text)
        paths.append(path)
    return paths


def write_json(result, path=None) -> str:
    if hasattr(_korva, "result_json"):
        text = _korva.result_json(result._raw)
    else:
        text = _fallback_json(result)
    if path is not None:
        with open(os.fspath(path), "w", encoding="utf-8", newline="\n") as f:
            f.write(text)
    return text


# -- PYTHON FALLBACK --------------------------------------------------------------------------


def _table(header, columns) -> str:
    lines = [",".join(header)]
    lines += [",".join(repr(float(v)) if not isinstance(v, str) else v for v in row)
              for row in zip(*columns)]
    return "\n".join(lines) + "\n"


def _fallback_csv_tables(result):
    u = result.units
    f, ln, mv = u["force"], u["length"], u["movement"]
    cap = []
    cols = [[] for _ in range(9)]
    for name in result.methods:
        a = result.arrays(name)
        for i in range(len(a["length"])):
            for c, v in zip(cols, (name, a["length"][i], a["depth"][i], a["skin_friction"][i],
                                   a["end_bearing"][i], a["ultimate"][i], a["plug"][i],
                                   float(a["plugged"][i]), a["unit_side_friction"][i])):
                c.append(v)
    second = "self_weight" if result.tension else "end_bearing"
    cap.append(("capacity.csv", _table(
        ["method", f"length_{ln}", f"depth_{ln}", f"skin_friction_{f}", f"{second}_{f}",
         f"ultimate_{f}", f"plug_length_{ln}", "plugged", f"unit_side_friction_{u['stress']}"],
        cols)))
    ls = result.settlement_arrays()
    cap.append(("load_settlement.csv", _table(
        [f"head_load_{f}", f"head_movement_{mv}", f"tip_load_{f}", f"tip_movement_{mv}"],
        [ls["head_load"], ls["head_movement"], ls["tip_load"], ls["tip_movement"]])))
    d = result.load_distribution
    cap.append(("load_distribution.csv", _table(
        [f"tip_movement_{mv}", f"position_{ln}", f"load_{f}", f"movement_{mv}"],
        [d[c] for c in d.columns])))
    for file_name, frame, load in (("tz_curves.csv", result.tz_curves, u["load_transfer"]),
                                   ("verification_curves.csv", result.verification,
                                    u["load_transfer"])):
        cap.append((file_name, _table(
            ["curve", f"depth_{ln}", "point", f"load_transfer_{load}", f"movement_{mv}"],
            [frame[c] for c in frame.columns])))
    tip = ls["tip_curve"]
    cap.append(("tip_curve.csv", _table([f"load_{f}", f"movement_{mv}"],
                                        [tip["load"], tip["movement"]])))
    return cap


def _fallback_json(result) -> str:
    def plain(value):
        if isinstance(value, dict):
            return {k: plain(v) for k, v in value.items()}
        if isinstance(value, (list, tuple)):
            return [plain(v) for v in value]
        if hasattr(value, "tolist"):
            return value.tolist()
        return value

    doc = {
        "status": result.status,
        "stop_message": result.stop_message,
        "units": result.units,
        "tension": result.tension,
        "printed_rows": result.printed_rows.tolist(),
        "methods": [dict(info, rows=plain(result.arrays(info["id"])))
                    for info in result.method_info],
        "warnings": [{"method": w.method, "text": w.text} for w in result.warnings],
        "load_settlement": plain(result.settlement_arrays()),
        "verification": plain(result._raw.verification),
    }
    return json.dumps(doc)
