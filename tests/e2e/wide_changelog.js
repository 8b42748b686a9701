// A changelog entry whose line of code is far wider than the changelog card: what the checks that
// such a line can still be reached (by its scroll bar, from the keyboard) put at the top of the
// fixture site's changelog.
export const WIDE_LINE = `set realmlist ${"logon.brisvale-wow.com ".repeat(20)}END`;

export const wideChangelogEntry = () => ({
  id: 901,
  version: "4.3.4c",
  title: "Realm list",
  category: "system",
  date: "Dec 17, 2026",
  content: `<p>Put this line into realmlist.wtf:</p><pre>${WIDE_LINE}</pre>`,
});
