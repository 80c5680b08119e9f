// Prints the reference optimizer's 21 parameters for one review log, comma-separated on one line:
//   node reference.cjs LOG.csv
// The log: the header "record,time,grade,elapsed_days", then one marking a line in the order they
// were made, grade 1 to 4, elapsed_days -1 for a question's first marking. Each question's history
// starts at a first marking; each of its later markings on a later review day is one training
// item holding the history up to it (same-day markings included, with 0 days), as the program's
// own fit takes them. Install once with `npm install` in this folder (node_modules stays out of
// the repository).
'use strict';
const fs = require('node:fs');
const { computeParameters, FSRSBindingItem, FSRSBindingReview } = require('@open-spaced-repetition/binding');

async function main() {
  const path = process.argv[2];
  if (!path) {
    process.stderr.write('usage: node reference.cjs LOG.csv\n');
    process.exit(2);
  }
  const lines = fs.readFileSync(path, 'utf8').split(/\r?\n/).slice(1).filter((line) => line.length > 0);
  const histories = new Map(); // record -> the markings of its current history
  const items = [];
  for (const line of lines) {
    const [record, , grade, elapsed] = line.split(',').map(Number);
    if (!(grade >= 1 && grade <= 4)) {
      histories.delete(record);
      continue;
    }
    if (elapsed < 0) {
      histories.set(record, [[grade, 0]]);
      continue;
    }
    const history = histories.get(record);
    if (!history)
      continue;
    history.push([grade, elapsed]);
    if (elapsed > 0)
      items.push(new FSRSBindingItem(history.map(([g, d]) => new FSRSBindingReview(g, d))));
  }
  const parameters = await computeParameters(items, { enableShortTerm: true });
  process.stdout.write(parameters.join(',') + '\n');
}

main().catch((error) => {
  process.stderr.write(String(error && error.stack ? error.stack : error) + '\n');
  process.exit(1);
});
