"""Validates a CycloneDX JSON document against CycloneDX's own JSON schema,
from the schema files its JavaScript library ships (npm
@cyclonedx/cyclonedx-library, res/schema), with Debian's python3-jsonschema.

    /usr/bin/python3 validate_cyclonedx.py SCHEMA_DIR DOCUMENT.json

Prints each error and exits 1 when the document does not conform."""

import glob
import json
import os
import sys

import jsonschema


def main():
    schema_dir, document = sys.argv[1:3]
    bom = json.load(open(document))
    schema_file = os.path.join(schema_dir, "bom-%s.SNAPSHOT.schema.json" % bom.get("specVersion"))
    schema = json.load(open(schema_file))
    # The schema names its neighbours (SPDX licence ids, signatures) by file
    # names relative to its own $id.
    base = schema["$id"].rsplit("/", 1)[0] + "/"
    store = {base + os.path.basename(path): json.load(open(path))
             for path in glob.glob(os.path.join(schema_dir, "*.schema.json"))}
    resolver = jsonschema.RefResolver(base_uri=schema["$id"], referrer=schema, store=store)
    validator = jsonschema.Draft7Validator(schema, resolver=resolver, format_checker=jsonschema.FormatChecker())
    errors = sorted(validator.iter_errors(bom), key=lambda e: list(e.absolute_path))
    for error in errors:
        print("%s: %s" % ("/".join(str(p) for p in error.absolute_path) or "(top)", error.message))
    sys.exit(1 if errors else 0)


if __name__ == "__main__":
    main()
