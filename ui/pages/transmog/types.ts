export interface ItemSummary {
  id: number;
  name: string;
  quality: number;
  ilvl?: number;
  type?: string;
  iconUrl?: string | null;
}

export interface ItemSource {
  type?: string;
  name?: string;
  zone?: string;
  dropChance?: number | null;
}
