// Checks that the ordering table agrees with the npm semver package: strictly ascending.
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { test } from "node:test";
import semver from "semver";

const versions = JSON.parse(readFileSync(new URL("./semver_order.json", import.meta.url), "utf8"));

test("the table is strictly ascending for npm semver too", () => {
  for (let i = 0; i < versions.length; i++)
    for (let j = 0; j < versions.length; j++)
      assert.equal(semver.compare(versions[i], versions[j]), Math.sign(i - j), `${versions[i]} vs ${versions[j]}`);
});
