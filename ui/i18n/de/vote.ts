// Texts of the "vote." keys.
export default {
  "vote.title": "Abstimmen und belohnt werden",
  "vote.subtitle": "Jede aktive Abstimmungsseite bringt dir Punkte. Gib sie im Shop aus.",
  "vote.votePoints": "Abstimmungspunkte",
  "vote.donationPoints": "Spendenpunkte",
  "vote.totalVotes": "Stimmen insgesamt",
  "vote.noSites": "Keine Abstimmungsseiten eingerichtet. Füge Zeilen zu {table} hinzu.",
  "vote.action": "Abstimmen",
  "vote.voting": "Wird abgestimmt…",
  "vote.cooldownHours": "+{points} Punkte · {hours} h Abklingzeit",
  "vote.success": "+{points} Abstimmungspunkte.",
  "vote.cooldown": "Abklingzeit — versuche es in ~{hours} h erneut.",
  "vote.failed": "Abstimmung fehlgeschlagen",
} satisfies Record<string, string>;
