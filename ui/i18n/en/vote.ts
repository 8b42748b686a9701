// Texts of the "vote." keys.
export default {
  "vote.title": "Vote for rewards",
  "vote.subtitle": "Each active vote site gives you points. Spend them in the Shop.",
  "vote.votePoints": "Vote points",
  "vote.donationPoints": "Donation points",
  "vote.totalVotes": "Total votes",
  "vote.noSites": "No vote sites configured. Add rows to {table}.",
  "vote.action": "Vote",
  "vote.voting": "Voting…",
  "vote.cooldownHours": "+{points} points · {hours}h cooldown",
  "vote.success": "+{points} vote points.",
  "vote.cooldown": "On cooldown — try again in ~{hours}h.",
  "vote.failed": "Vote failed",
} as const satisfies Record<string, string>;
